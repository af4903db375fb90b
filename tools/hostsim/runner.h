// One run of a scenario: the plug-in loaded and registered, settings written, events
// delivered through the registered entry points, downloads awaited, the plug-in disabled and
// unloaded, expectations checked.
#pragma once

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

}  // namespace kestrave::hostsim
