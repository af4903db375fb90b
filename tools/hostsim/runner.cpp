#include "tools/hostsim/runner.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tools/hostsim/download.h"
#include "tools/hostsim/events.h"
#include "tools/hostsim/expectations.h"
#include "tools/hostsim/faults.h"
#include "tools/hostsim/registration.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::string WithBackslash(std::string dir) {
  // An empty text stays empty, since a lone backslash would mean the root of the current drive.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// The run's own data directory under the temporary folder when none is given, removed with
// everything in it when the run ends (also after a fault).
class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() { Remove(); }

  // Only composes the path; Run creates the folder later. Process id and tick count keep runs
  // apart, as in `hostsim\run-4321-987654\`.
  std::string Make() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    parent_ = std::wstring(temp) + L"hostsim\\";
    path_ = parent_ + L"run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"\\";
    return WideToGbk(path_);
  }
  void Remove() {
    // Empty when Make was not called, as with a given data directory, or when the folder is
    // already removed.
    if (path_.empty()) return;
    std::error_code ignored;
    // This overload reports file system errors through its argument instead of throwing, which
    // matters because the destructor calls it.
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
    RemoveDirectoryW(parent_.c_str());  // only when no other run uses it
    path_.clear();
  }

 private:
  std::wstring parent_, path_;
};

std::string DataDirectory(const Options& options, const Scenario& s, RunFolder& folder) {
  // The command line wins over the scenario, and the scenario over a temporary folder. Only the
  // last goes through `folder`, so a directory the user names is not deleted at the end.
  if (!options.dataDirectory.empty()) return WithBackslash(options.dataDirectory);
  const std::string given = s.Text(s.root(), "dataDirectory");
  return given.empty() ? folder.Make() : WithBackslash(given);
}

// The month of the local date as "yyyy-MM", the folder a plug-in sorting files by month makes.
std::string LocalMonth() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char month[16];
  std::snprintf(month, sizeof month, "%04u-%02u", static_cast<unsigned>(now.wYear),
                static_cast<unsigned>(now.wMonth));
  return month;
}

ExitCode Summarize(const std::vector<Outcome>& outcomes, Reporter& report) {
  report.Emit("", "expectations:", {});
  std::size_t unmet = 0;
  for (const Outcome& o : outcomes) {
    report.Emit("expect", Cat("  ", o.line), {BoolField("met", o.met), TextField("line", o.line)});
    if (!o.met) ++unmet;
  }
  const std::string n = std::to_string(outcomes.size());
  // A scenario without expectations passes too, as nothing is unmet.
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

// The slowest handler calls and the heap's growth per event after the warm-up.
void ShowCost(const HandlerClock& clock, const HeapMeter& heap, Reporter& report) {
  constexpr std::size_t kShown = 3;
  std::string slowest;
  std::vector<std::string> calls;
  for (const TimedCall& c : clock.Slowest(kShown)) {
    const std::string ms = OneDecimal(c.ms) + " ms";
    slowest += Cat(slowest.empty() ? "" : "; ", ms, " ", c.what);
    calls.push_back(Cat(ms, " ", c.what));
  }
  report.Emit(
      "cost",
      Cat("cost: ", std::to_string(clock.Count()), " handler calls, the slowest: ", slowest),
      {NumberField("calls", static_cast<long long>(clock.Count())), ListField("slowest", calls)});
  if (const auto g = heap.Measured()) {
    const std::string perEvent = OneDecimal(g->PerEvent());
    report.Emit("heap",
                Cat("  heap: the plug-in holds ", std::to_string(heap.Held()), " bytes; ",
                    std::to_string(g->bytes), " bytes more after ", std::to_string(g->events),
                    g->events == 1 ? " event" : " events", " than after the warm-up of ",
                    std::to_string(g->warmUp), g->warmUp == 1 ? " event: " : " events: ", perEvent,
                    " bytes per event"),
                {NumberField("held", heap.Held()), NumberField("growth", g->bytes),
                 NumberField("events", g->events), NumberField("warmUp", g->warmUp)});
  } else {
    report.Emit("heap", "  heap: not measured (fewer than two events, or no allocator imported)",
                {});
  }
}

void ShowBox(const MessageBoxShown& box, Reporter& report) {
  report.Emit("box",
              Cat("  [message box] \"", box.title, "\": ", OneLine(box.text), " (answered ",
                  box.answer, ")"),
              {TextField("title", box.title), TextField("text", box.text),
               TextField("answer", box.answer)});
}

}  // namespace

std::wstring PluginPath(const Options& options, const Scenario& s) {
  if (!options.plugin.empty()) return options.plugin;
  std::string path = s.Text(s.root(), "plugin");
  if (path.empty()) throw ScenarioError("no plug-in named (\"plugin\" or --plugin)");
  // Without a drive or a leading double backslash the path counts from the scenario file, not from
  // the current directory: `bin\a.dll` named in `D:\tests\x.json` becomes `D:\tests\bin\a.dll`.
  if (!(path.size() > 1 && path[1] == ':') && !path.starts_with("\\\\"))
    path = s.directory() + path;
  return GbkToWide(path);
}

ExitCode Run(const Options& options) {
  Reporter report(options.json);
  FaultWatch watch;
  watch.OnBox([&report](const MessageBoxShown& box) { ShowBox(box, report); });
  try {
    Scenario scenario(options.scenario);
    for (const auto& [name, value] : options.vars) scenario.Define(name, value);
    CheckMembers(scenario.root(),
                 {"plugin", "key", "dataDirectory", "settings", "answers", "stores", "threads",
                  "repeat", "events", "expect"},
                 "scenario");
    RunFolder folder;
    const std::string dataDirectory = DataDirectory(options, scenario, folder);
    scenario.Define("DATA_DIR", dataDirectory);
    scenario.Define("LOCAL_MONTH", LocalMonth());
    scenario.Define("THREAD", "1");
    scenario.Define("REPEAT", "1");
    const std::wstring plugin = PluginPath(options, scenario);
    const Expectations expectations = ReadExpectations(scenario, dataDirectory);
    const Events events(scenario);

    MakeFolders(GbkToWide(dataDirectory));
    Host host(dataDirectory);
    Simulation simulation(host, report);
    HandlerClock clock(options.handlerLimitMs);
    HeapMeter heap;
    Plugin run(host, simulation, scenario, report, clock, heap);
    // The process ends with the fault: what happened so far is checked, the folder removed.
    watch.OnFault([&](const Fault& fault) -> UINT {
      ShowFault(fault, report);
      const ExitCode code =
          Summarize(Check(expectations, host, simulation, clock, heap, true), report);
      folder.Remove();
      return expectations.fault ? code : kFaulted;
    });
    // The handler refers to the run's objects: it goes before they do.
    const std::unique_ptr<FaultWatch, void (*)(FaultWatch*)> handled(
        &watch, [](FaultWatch* w) { w->OnFault(nullptr); });
    if (!run.Start(plugin, watch)) {
      host.Unload();
      return kBadPlugin;
    }
    events.Deliver(run);
    run.Finish();
    ShowCost(clock, heap, report);
    return Summarize(Check(expectations, host, simulation, clock, heap, false), report);
  } catch (const ScenarioError& e) {
    report.Emit("error", Cat("hostsim: scenario error: ", e.what()),
                {TextField("error", e.what())});
    return kBadScenario;
  }
}

}  // namespace kestrave::hostsim
