#include "tools/hostsim/runner.h"

#include <windows.h>

#include "tools/hostsim/download.h"
#include "tools/hostsim/events.h"
#include "tools/hostsim/expectations.h"
#include "tools/hostsim/registration.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// A folder of its own for each run, kept afterwards so its files can be looked at.
std::string FreshDataDirectory() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return Cat(WideToGbk(temp), "hostsim\\run-", std::to_string(GetCurrentProcessId()), "-",
             std::to_string(GetTickCount()), "\\");
}

std::string DataDirectory(const Options& options, const Scenario& s) {
  if (!options.dataDirectory.empty()) return WithBackslash(options.dataDirectory);
  const std::string given = s.Text(s.root(), "dataDirectory");
  return given.empty() ? FreshDataDirectory() : WithBackslash(given);
}

std::wstring PluginPath(const Options& options, const Scenario& s) {
  if (!options.plugin.empty()) return options.plugin;
  std::string path = s.Text(s.root(), "plugin");
  if (path.empty()) throw ScenarioError("no plug-in named (\"plugin\" or --plugin)");
  if (!(path.size() > 1 && path[1] == ':') && !path.starts_with("\\\\"))
    path = s.directory() + path;
  return GbkToWide(path);
}

ExitCode Summarize(const std::vector<Outcome>& outcomes, Reporter& report) {
  std::size_t unmet = 0;
  for (const Outcome& o : outcomes) {
    report.Emit("expect", Cat("  ", o.line), {BoolField("met", o.met), TextField("line", o.line)});
    if (!o.met) ++unmet;
  }
  const std::string n = std::to_string(outcomes.size());
  if (unmet == 0) {
    report.Emit("result", Cat("hostsim: PASS, all ", n, " expectations met"),
                {BoolField("passed", true), NumberField("expectations", outcomes.size())});
    return kAllMet;
  }
  report.Emit("result",
              Cat("hostsim: FAIL, ", std::to_string(unmet), " of ", n, " expectations not met"),
              {BoolField("passed", false), NumberField("expectations", outcomes.size()),
               NumberField("unmet", unmet)});
  return kNotMet;
}

}  // namespace

ExitCode Run(const Options& options) {
  Reporter report(options.json);
  try {
    Scenario scenario(options.scenario);
    for (const auto& [name, value] : options.vars) scenario.Define(name, value);
    CheckMembers(scenario.root(),
                 {"plugin", "key", "dataDirectory", "settings", "answers", "events", "expect"},
                 "scenario");
    const std::string dataDirectory = DataDirectory(options, scenario);
    scenario.Define("DATA_DIR", dataDirectory);
    const std::wstring plugin = PluginPath(options, scenario);
    const Expectations expectations = ReadExpectations(scenario, dataDirectory);
    const Events events(scenario);

    MakeFolders(GbkToWide(dataDirectory));
    Host host(dataDirectory);
    Simulation simulation(host, report);
    Plugin run(host, simulation, scenario, report);
    if (!run.Start(plugin)) return kBadPlugin;
    events.Deliver(run);
    run.Finish();
    report.Emit("", "expectations:", {});
    return Summarize(Check(expectations, host, simulation), report);
  } catch (const ScenarioError& e) {
    report.Emit("error", Cat("hostsim: scenario error: ", e.what()),
                {TextField("error", e.what())});
    return kBadScenario;
  }
}

}  // namespace kestrave::hostsim
