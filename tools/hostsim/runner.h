// One run of a scenario: the plug-in loaded and registered, settings written, events
// delivered through the registered entry points, downloads awaited, the plug-in disabled and
// unloaded, expectations checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrave::hostsim {

struct Options {
  std::wstring scenario;
  std::wstring plugin;        // overrides the scenario's "plugin"
  std::string dataDirectory;  // GBK; overrides the scenario's "dataDirectory"
  bool json = false;
  std::vector<std::pair<std::string, std::string>> vars;  // --var NAME=VALUE, GBK
  std::uint32_t handlerLimitMs = 10000;  // a handler call longer than this is a fault; 0: none

  // --explore: generated events instead of the scenario's (which is optional then and gives
  // the settings, answers and stores the events start from).
  bool explore = false;
  std::uint64_t events = 2000;  // at most so many events
  std::uint32_t seconds = 0;    // and for at most so long, when not 0
  std::optional<std::uint64_t> seed;
  std::wstring out = L"hostsim-fault.json";  // the reduced scenario of a fault
  std::uint32_t reduceSeconds = 120;         // the time the reduction may take
};

// Exit codes of a run.
enum ExitCode : int {
  kAllMet = 0,
  kNotMet = 1,
  kBadScenario = 2,
  kBadPlugin = 3,
  kFaulted = 4,  // the plug-in faulted and the scenario did not expect it
};

ExitCode Run(const Options& options);

class Scenario;
// The plug-in to run: --plugin, or the scenario's "plugin" relative to the scenario's folder.
std::wstring PluginPath(const Options& options, const Scenario& scenario);

}  // namespace kestrave::hostsim
