// hostsim run again as a child process on a scenario, with its records read back: a fault ends
// the child's process, not the one that asked.
#pragma once

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/hostsim/faults.h"

namespace kestrave::hostsim {

struct ChildRun {
  int exitCode = -1;
  bool timedOut = false;                  // ended by the caller after the time it was given
  std::set<std::string> operations;       // the operations the plug-in called (GBK)
  std::vector<std::string> unregistered;  // the entry point members it did not register
  std::optional<Fault> fault;
  std::string error;  // a scenario error or a load failure, as printed
};

// Runs this program with `args` (and --json) and waits at most `timeoutMs` for it.
ChildRun RunChild(const std::vector<std::wstring>& args, DWORD timeoutMs);

}  // namespace kestrave::hostsim
