#include "tools/hostsim/explore.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "json/json.h"
#include "tools/hostsim/child_run.h"
#include "tools/hostsim/explore_events.h"
#include "tools/hostsim/report.h"
#include "tools/hostsim/scenario.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

constexpr std::size_t kBatch = 200;  // events per child run: the state one run builds up

// The entry point members and the event types delivered through them.
struct Kind {
  std::string_view member, type;
};
constexpr Kind kKinds[] = {{"friendmsaddres", "private"},
                           {"groupmsaddres", "group"},
                           {"eventmsaddres", "event"},
                           {"ChannelFunc", "guild"},
                           {"PmDealFunc", "pluginMessage"}};

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(full, n) : path;
}

// What makes two faults the same: the export, the box's title and how the process ended, an
// exception's addresses reduced to its place in its module.
std::string Signature(const Fault& f) {
  std::string end = f.what;
  if (const std::size_t code = end.find(" (exception"); code != std::string::npos) {
    const std::size_t in = end.find(" in ", code);
    end = end.substr(0, code) + (in == std::string::npos ? "" : end.substr(in));
  }
  return Cat(f.entry, "|", f.box ? f.shown.title : "", "|", end);
}

double SecondsSince(ULONGLONG start) {
  return static_cast<double>(GetTickCount64() - start) / 1000.0;
}

std::size_t TextBytes(std::vector<ExploredEvent>& events) {
  std::size_t n = 0;
  for (ExploredEvent& e : events)
    for (const std::string* t : e.Texts()) n += t->size();
  return n;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw ScenarioError(Cat("cannot write ", WideToGbk(path)));
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

class Explorer {
 public:
  Explorer(const Options& options, Reporter& report);
  ~Explorer() { DeleteFileW(trial_.c_str()); }
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  ExitCode Run();

 private:
  ChildRun Try(const std::vector<ExploredEvent>& events);
  bool StillFaults(const std::vector<ExploredEvent>& events);
  ExitCode Found(std::vector<ExploredEvent> events, const Fault& fault);
  void ReduceEvents(std::vector<ExploredEvent>& events);
  void HandOnAnswers(std::vector<ExploredEvent>& events);
  void ReduceAnswers(std::vector<ExploredEvent>& events);
  void ReduceTexts(std::vector<ExploredEvent>& events);
  bool OverTime() const { return SecondsSince(reduceStart_) > options_.reduceSeconds; }
  std::string ScenarioText(const std::vector<ExploredEvent>& events) const;
  void Say(const std::string& line) { report_.Emit("explore", line, {TextField("line", line)}); }

  const Options& options_;
  Reporter& report_;
  std::wstring plugin_;
  std::string base_;                       // the scenario without events, as a JSON object (UTF-8)
  std::vector<ExploredSetting> settings_;  // the base's settings keys
  std::wstring trial_;                     // the scenario of the child runs
  std::string signature_;
  ULONGLONG reduceStart_ = 0;
  int trials_ = 0;
};

// The base scenario keeps its settings, answers, stores and key; its events and expectations
// give way, and the plug-in is named by its full path, so the file written runs from anywhere.
Explorer::Explorer(const Options& options, Reporter& report) : options_(options), report_(report) {
  json::JsonObject base;
  base.ResetA();
  plugin_ = options.plugin;
  if (!options.scenario.empty()) {
    Scenario s(options.scenario);
    for (const auto& [name, value] : options.vars) s.Define(name, value);
    base.ParseA(s.root().ToJsonA(), json::kDecodeUnicode);
    if (plugin_.empty()) plugin_ = PluginPath(options, s);
    for (std::string_view member : {"events", "expect", "plugin"}) base.RemoveMemberA("", member);
    for (const auto& [file, sections] : Members(s.root(), "settings"))
      for (const auto& [section, keys] : Members(sections))
        for (const auto& [key, value] : Members(keys))
          settings_.push_back({file, section, key, value.GetTextA("")});
  }
  if (plugin_.empty()) throw ScenarioError("no plug-in named (--plugin)");
  plugin_ = FullPath(plugin_);
  base.SetStringA("plugin", WideToGbk(plugin_));
  base_ = GbkToUtf8(base.ToJsonA());
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  trial_ =
      std::wstring(temp) + L"hostsim-explore-" + std::to_wstring(GetCurrentProcessId()) + L".json";
}

std::string Explorer::ScenarioText(const std::vector<ExploredEvent>& events) const {
  std::string text = base_;
  text.pop_back();  // the closing brace
  return Cat(text, text.size() > 1 ? "," : "", "\n\"events\": ", EventsJson(events), "\n}\n");
}

ChildRun Explorer::Try(const std::vector<ExploredEvent>& events) {
  WriteFileBytes(trial_, ScenarioText(events));
  std::vector<std::wstring> args{L"--handler-limit", std::to_wstring(options_.handlerLimitMs)};
  for (const auto& [name, value] : options_.vars) {
    args.push_back(L"--var");
    args.push_back(GbkToWide(Cat(name, "=", value)));
  }
  args.push_back(trial_);
  return RunChild(args, 60000 + 4 * options_.handlerLimitMs);
}

bool Explorer::StillFaults(const std::vector<ExploredEvent>& events) {
  ++trials_;
  const ChildRun run = Try(events);
  return run.fault && Signature(*run.fault) == signature_;
}

ExitCode Explorer::Run() {
  const std::uint64_t seed =
      options_.seed ? *options_.seed : GetTickCount64() * 2654435761u ^ GetCurrentProcessId();
  const ChildRun first = Try({});
  if (first.exitCode == kBadScenario || first.exitCode == kBadPlugin) {
    Say(Cat("hostsim: ", first.error.empty() ? "the plug-in cannot be run" : first.error));
    return static_cast<ExitCode>(first.exitCode);
  }
  if (first.fault) return Found({}, *first.fault);
  std::vector<std::string> types;
  for (const Kind& k : kKinds)
    if (std::find(first.unregistered.begin(), first.unregistered.end(), k.member) ==
        first.unregistered.end())
      types.emplace_back(k.type);
  std::string limit = Cat("up to ", std::to_string(options_.events), " events");
  if (options_.seconds) limit += Cat(" or ", std::to_string(options_.seconds), " s");
  Say(Cat("hostsim: exploring ", WideToGbk(plugin_), " with seed ", std::to_string(seed), ", ",
          limit));
  if (types.empty()) {
    Say("hostsim: the plug-in registers no event handler: nothing to explore");
    return kAllMet;
  }
  std::string list;
  for (const std::string& t : types) list += Cat(list.empty() ? "" : ", ", t);
  if (!settings_.empty()) list += Cat(", settings (", std::to_string(settings_.size()), " keys)");
  Say(Cat("  event types: ", list));
  EventMaker maker(seed, types, settings_);
  std::set<std::string> operations = first.operations;
  const ULONGLONG start = GetTickCount64();
  std::uint64_t done = 0;
  while (done < options_.events &&
         (options_.seconds == 0 || SecondsSince(start) < options_.seconds)) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, options_.events - done));
    std::vector<ExploredEvent> batch;
    for (std::size_t i = 0; i < n; ++i) batch.push_back(maker.Next(operations));
    const ChildRun run = Try(batch);
    operations.insert(run.operations.begin(), run.operations.end());
    if (run.fault) return Found(std::move(batch), *run.fault);
    if (run.exitCode == kBadScenario || run.exitCode == kBadPlugin) {
      Say(Cat("hostsim: a run could not be made: ", run.error));
      return static_cast<ExitCode>(run.exitCode);
    }
    if (run.timedOut) Say(Cat("  the run of events ", std::to_string(done + 1), " on did not end"));
    done += n;
  }
  Say(Cat("hostsim: explored ", std::to_string(done), " events in ",
          OneDecimal(SecondsSince(start)), " s (seed ", std::to_string(seed), "), ",
          std::to_string(operations.size()), " operations called: no fault"));
  std::string called;
  for (const std::string& op : operations) called += Cat(called.empty() ? "" : ", ", op);
  if (!called.empty()) Say(Cat("  operations called: ", called));
  return kAllMet;
}

// The events after the one that faulted go at once; then the fewest events, the fewest
// answers and the shortest texts that give the same fault.
ExitCode Explorer::Found(std::vector<ExploredEvent> events, const Fault& fault) {
  ShowFault(fault, report_);
  signature_ = Signature(fault);
  if (const std::size_t at = fault.event.find(kGeneratedCaption); at != std::string::npos) {
    const int number = std::atoi(fault.event.c_str() + at + kGeneratedCaption.size());
    std::erase_if(events, [number](const ExploredEvent& e) { return e.number > number; });
  }
  Say(Cat("hostsim: reducing ", std::to_string(events.size()), " events to what still faults"));
  reduceStart_ = GetTickCount64();
  ReduceEvents(events);
  HandOnAnswers(events);
  ReduceAnswers(events);
  ReduceTexts(events);
  const std::string text = ScenarioText(events);
  WriteFileBytes(options_.out, text);
  Say(Cat("hostsim: reduced to ", std::to_string(events.size()),
          events.size() == 1 ? " event" : " events", " with ", std::to_string(TextBytes(events)),
          " bytes of text in ", std::to_string(trials_), " runs, ",
          OneDecimal(SecondsSince(reduceStart_)), " s; written to ", WideToGbk(options_.out)));
  const ChildRun check = Try(events);
  if (check.fault) {
    Say(Cat("hostsim: the scenario written gives: ", FaultLine(*check.fault)));
  } else {
    Say("hostsim: the scenario written did not fault again: the fault depends on more than the "
        "events (timing, threads or files)");
  }
  return kFaulted;
}

// Delta debugging: the events are cut into parts; a part that faults alone, or the rest
// without a part, replaces them; the parts get finer until no part can go.
void Explorer::ReduceEvents(std::vector<ExploredEvent>& events) {
  if (events.size() > 1 && StillFaults({events.back()})) events = {events.back()};
  std::size_t parts = 2;
  while (events.size() >= 2 && !OverTime()) {
    const std::size_t size = (events.size() + parts - 1) / parts;
    bool reduced = false;
    for (std::size_t at = 0; at < events.size() && !reduced; at += size) {
      const auto from = events.begin() + static_cast<std::ptrdiff_t>(at);
      const auto to =
          events.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, events.size()));
      std::vector<ExploredEvent> part(from, to), rest(events.begin(), from);
      rest.insert(rest.end(), to, events.end());
      if (StillFaults(part)) {
        events = std::move(part);
        parts = 2;
        reduced = true;
      } else if (parts > 2 && StillFaults(rest)) {
        events = std::move(rest);
        parts = std::max<std::size_t>(parts - 1, 2);
        reduced = true;
      }
    }
    if (!reduced) {
      if (parts >= events.size()) break;
      parts = std::min(parts * 2, events.size());
    }
  }
  if (events.size() == 1 && !OverTime() && StillFaults({})) events.clear();
}

// An event that matters only for its answers goes, its answers given by the next event
// (whose own answers come after them, so they still win).
void Explorer::HandOnAnswers(std::vector<ExploredEvent>& events) {
  for (std::size_t i = 0; i + 1 < events.size() && !OverTime();) {
    if (events[i].answers.empty()) {
      ++i;
      continue;
    }
    std::vector<ExploredEvent> fewer = events;
    std::vector<ExploredAnswer> answers = fewer[i].answers;
    for (const ExploredAnswer& a : fewer[i + 1].answers) {
      std::erase_if(answers, [&a](const ExploredAnswer& b) { return b.op == a.op; });
      answers.push_back(a);
    }
    fewer[i + 1].answers = std::move(answers);
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (StillFaults(fewer)) {
      events = std::move(fewer);
    } else {
      ++i;
    }
  }
}

void Explorer::ReduceAnswers(std::vector<ExploredEvent>& events) {
  for (std::size_t e = 0; e < events.size(); ++e) {
    for (std::size_t i = events[e].answers.size(); i-- > 0 && !OverTime();) {
      std::vector<ExploredEvent> fewer = events;
      fewer[e].answers.erase(fewer[e].answers.begin() + static_cast<std::ptrdiff_t>(i));
      if (StillFaults(fewer)) events = std::move(fewer);
    }
  }
}

// Each text is cut to the shortest head that still faults, found by halving, and then made
// plain letters of the same length when that faults as well, so the scenario reads easily.
void Explorer::ReduceTexts(std::vector<ExploredEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (std::size_t k = 0; k < events[i].Texts().size() && !OverTime(); ++k) {
      const auto cut = [&](std::size_t length) {
        std::vector<ExploredEvent> shorter = events;
        shorter[i].Texts()[k]->resize(length);
        return shorter;
      };
      std::size_t low = 0, high = events[i].Texts()[k]->size();
      if (high == 0) continue;
      if (StillFaults(cut(0))) {
        high = 0;
      } else {
        while (high - low > 1 && !OverTime()) {
          const std::size_t middle = low + (high - low) / 2;
          (StillFaults(cut(middle)) ? high : low) = middle;
        }
      }
      events = cut(high);
      std::vector<ExploredEvent> plain = events;
      std::string& text = *plain[i].Texts()[k];
      if (text.find_first_not_of('a') != std::string::npos && !OverTime()) {
        text.assign(text.size(), 'a');
        if (StillFaults(plain)) events = std::move(plain);
      }
    }
  }
}

}  // namespace

ExitCode Explore(const Options& options) {
  Reporter report(options.json);
  try {
    Explorer explorer(options, report);
    return explorer.Run();
  } catch (const ScenarioError& e) {
    report.Emit("error", Cat("hostsim: scenario error: ", e.what()),
                {TextField("error", e.what())});
    return kBadScenario;
  }
}

}  // namespace kestrave::hostsim
