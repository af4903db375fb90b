// hostsim: runs a plug-in DLL in a simulated host, driven by a scenario file, or explores it
// with generated events.
//   hostsim [--json] [--plugin DLL] [--data-dir DIR] [--var NAME=VALUE]...
//           [--handler-limit MS] SCENARIO.json
//   hostsim --explore [--events N] [--seconds S] [--seed N] [--out FILE] [--reduce-seconds S]
//           [--plugin DLL] [...] [SCENARIO.json]
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>

#include "tools/hostsim/explore.h"
#include "tools/hostsim/runner.h"
#include "tools/hostsim/text.h"

namespace {

constexpr const char kUsage[] =
    "usage: hostsim [--json] [--plugin DLL] [--data-dir DIR] [--var NAME=VALUE]...\n"
    "               [--handler-limit MS] SCENARIO.json\n"
    "       hostsim --explore [--events N] [--seconds S] [--seed N] [--out FILE]\n"
    "               [--reduce-seconds S] [--plugin DLL] [--var NAME=VALUE]... [SCENARIO.json]\n"
    "  Loads the plug-in, registers it, delivers the scenario's events and checks its\n"
    "  expectations. Exit code 0: all met; 1: an expectation not met; 2: bad scenario or\n"
    "  command line; 3: the plug-in cannot be loaded; 4: the plug-in faulted.\n"
    "  --explore delivers generated events instead (the scenario, if given, gives settings\n"
    "  and answers) and writes a reduced scenario of the first fault to FILE (default\n"
    "  hostsim-fault.json). Exit code 0: no fault found; 4: a fault found and written.\n";

int Usage() {
  DWORD written;
  // The length leaves out the terminating zero; `written` is required because no OVERLAPPED is
  // given.
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kUsage, sizeof kUsage - 1, &written, nullptr);
  return kestrave::hostsim::kBadScenario;
}

// A whole number of 0 or more, all of `text`.
std::optional<std::uint64_t> Count(const wchar_t* text) {
  if (!*text) return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(text, &end, 10);
  if (*end || *text == L'-') return std::nullopt;
  return value;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace kestrave::hostsim;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // The options with a number.
    struct Numbered {
      const wchar_t* name;
      std::uint64_t most;
      void (*set)(Options&, std::uint64_t);
    };
    static constexpr Numbered kNumbered[] = {
        {L"--handler-limit", UINT32_MAX,
         [](Options& o, std::uint64_t v) { o.handlerLimitMs = static_cast<std::uint32_t>(v); }},
        {L"--events", UINT64_MAX, [](Options& o, std::uint64_t v) { o.events = v; }},
        {L"--seconds", UINT32_MAX,
         [](Options& o, std::uint64_t v) { o.seconds = static_cast<std::uint32_t>(v); }},
        {L"--seed", UINT64_MAX, [](Options& o, std::uint64_t v) { o.seed = v; }},
        {L"--reduce-seconds", UINT32_MAX,
         [](Options& o, std::uint64_t v) { o.reduceSeconds = static_cast<std::uint32_t>(v); }},
    };
    const Numbered* numbered = nullptr;
    for (const Numbered& n : kNumbered)
      if (arg == n.name) numbered = &n;
    if (numbered && hasValue) {
      const auto value = Count(argv[++i]);
      if (!value || *value > numbered->most) return Usage();
      numbered->set(options, *value);
    } else if (arg == L"--json") {
      options.json = true;
    } else if (arg == L"--explore") {
      options.explore = true;
    } else if (arg == L"--out" && hasValue) {
      options.out = argv[++i];
    } else if (arg == L"--plugin" && hasValue) {
      options.plugin = argv[++i];
    } else if (arg == L"--data-dir" && hasValue) {
      options.dataDirectory = WideToGbk(argv[++i]);
    } else if (arg == L"--var" && hasValue) {
      const std::string var = WideToGbk(argv[++i]);
      const std::size_t eq = var.find('=');
      if (eq == std::string::npos || eq == 0) return Usage();
      options.vars.emplace_back(var.substr(0, eq), var.substr(eq + 1));
    } else if (arg.starts_with(L"-") || !options.scenario.empty()) {
      return Usage();
    } else {
      options.scenario = arg;
    }
  }
  if (options.explore) return Explore(options);
  if (options.scenario.empty()) return Usage();
  return Run(options);
}
