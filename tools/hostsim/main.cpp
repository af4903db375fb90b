// hostsim: runs a plug-in DLL in a simulated host, driven by a scenario file.
//   hostsim [--json] [--plugin DLL] [--data-dir DIR] [--var NAME=VALUE]... SCENARIO.json
#include <windows.h>

#include <cwchar>
#include <string>

#include "tools/hostsim/runner.h"
#include "tools/hostsim/text.h"

namespace {

constexpr const char kUsage[] =
    "usage: hostsim [--json] [--plugin DLL] [--data-dir DIR] [--var NAME=VALUE]... "
    "SCENARIO.json\n"
    "  Loads the plug-in, registers it, delivers the scenario's events and checks its\n"
    "  expectations. Exit code 0: all met; 1: an expectation not met; 2: bad scenario or\n"
    "  command line; 3: the plug-in cannot be loaded; 4: the plug-in faulted.\n";

int Usage() {
  DWORD written;
  // The length leaves out the terminating zero; `written` is required because no OVERLAPPED is
  // given.
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kUsage, sizeof kUsage - 1, &written, nullptr);
  return kestrave::hostsim::kBadScenario;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace kestrave::hostsim;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // An option that needs a value but stands last matches none of the value branches, falls
    // through to the test for a leading dash and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (arg == L"--json") {
      options.json = true;
    } else if (arg == L"--plugin" && hasValue) {
      options.plugin = argv[++i];
    } else if (arg == L"--data-dir" && hasValue) {
      options.dataDirectory = WideToGbk(argv[++i]);
    } else if (arg == L"--var" && hasValue) {
      const std::string var = WideToGbk(argv[++i]);
      const std::size_t eq = var.find('=');
      // The first equals sign splits the text: A=b=c sets A to b=c, and A= sets it to an empty
      // text. A missing sign or an empty name is refused.
      if (eq == std::string::npos || eq == 0) return Usage();
      options.vars.emplace_back(var.substr(0, eq), var.substr(eq + 1));
    } else if (arg.starts_with(L"-") || !options.scenario.empty()) {
      // Also reached by a second scenario path, since only one is taken.
      return Usage();
    } else {
      options.scenario = arg;
    }
  }
  if (options.scenario.empty()) return Usage();
  return Run(options);
}
