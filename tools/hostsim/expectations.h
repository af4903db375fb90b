// What a scenario expects of a run: files written (with size or SHA-256, or absent), messages
// sent, operations called (so many times) or never called, downloads done. Read before the run, so
// a misspelt expectation fails at once; checked after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/hostsim/handler_clock.h"
#include "tools/hostsim/heap_meter.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/scenario.h"
#include "tools/hostsim/simulation.h"

namespace kestrave::hostsim {

struct FileExpectation {
  std::string path;  // GBK, full
  bool absent = false;
  std::optional<std::uint64_t> size;
  std::string sha256;  // lower-case hex, or empty
};

// A message a chat is to receive ("text"), or every message it is to receive, in order
// ("texts"): then what else it received is unexpected.
struct MessageExpectation {
  bool group = false;
  std::optional<std::int64_t> robot;
  std::int64_t target = 0;
  std::vector<std::string> texts;
  bool exact = false;
};

struct CallExpectation {
  std::string op;
  bool never = false;
  std::optional<std::int32_t> times;
};

// The downloads the plug-in had the host make: how many ended with their file in place, and
// that no two were given one path.
struct DownloadExpectation {
  std::optional<std::int64_t> done;
  bool distinctPaths = false;
};

struct Expectations {
  std::vector<FileExpectation> files;
  std::vector<MessageExpectation> messages;
  std::vector<CallExpectation> calls;
  std::optional<DownloadExpectation> downloads;
  std::optional<std::int64_t> handlerMs;          // no handler call takes longer
  std::optional<std::int64_t> heapBytesPerEvent;  // the plug-in's heap grows no more
  bool fault = false;  // the plug-in is to fault: its fault report shown, the process ended
};

// Reads the member "expect" of the scenario; relative file paths are taken in `dataDirectory`.
Expectations ReadExpectations(const Scenario& scenario, const std::string& dataDirectory);

struct Outcome {
  bool met;
  std::string line;  // "ok: ...", "missing: ...", "wrong: ..." or "unexpected: ..."
};

// `faulted`: the run ended with a fault of the plug-in.
std::vector<Outcome> Check(const Expectations& expectations, const Host& host,
                           const Simulation& simulation, const HandlerClock& clock,
                           const HeapMeter& heap, bool faulted);

}  // namespace kestrave::hostsim
