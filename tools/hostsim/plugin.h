// The plug-in under the host's control: loaded, registered, enabled, driven through its
// registered entry points, disabled and unloaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "json/json.h"
#include "tools/hostsim/faults.h"
#include "tools/hostsim/handler_clock.h"
#include "tools/hostsim/heap_meter.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/registration.h"
#include "tools/hostsim/report.h"
#include "tools/hostsim/scenario.h"
#include "tools/hostsim/simulation.h"

namespace kestrave::hostsim {

class Plugin {
 public:
  // Every call of an entry point is timed (and watched) by `clock`; `heap` counts the memory
  // the plug-in holds.
  Plugin(Host& host, Simulation& simulation, const Scenario& scenario, Reporter& report,
         HandlerClock& clock, HeapMeter& heap);

  // Writes the scenario's settings and answers, loads the plug-in, calls "初始化" with the
  // API table and the key, prints the registration and enables the plug-in (_AppStart).
  // False when the plug-in cannot be loaded or has no "初始化". `watch` sees the plug-in's
  // faults from its start-up (DllMain) on.
  bool Start(const std::wstring& path, FaultWatch& watch);
  // Waits for the downloads, closes the plug-in's windows, disables and unloads it.
  void Finish();

  // Calls the entry point registered under `member`; says so when there is none.
  void Call(std::string_view member);
  void Call(std::string_view member, const void* record);
  void CallPluginMessage(const void* record);

  // "settings": {"file.ini": {"section": {"key": "value"}}}, in the data directory; a null
  // value removes the key.
  void WriteSettings(const json::JsonNode& node);
  // "answers": {"operation": text or JSON value}.
  void ApplyAnswers(const json::JsonNode& node);
  // "stores": {"operation": {"position or &word": value}}.
  void ApplyStores(const json::JsonNode& node);
  // _AppStart and _AppEnd, announced as events.
  void Enable(const std::string& caption);
  void Disable(const std::string& caption);
  // Prints the visible windows of the process.
  void ListWindows();
  // Lets the thread's windows work for `ms` milliseconds.
  void Pump(std::uint32_t ms);
  // The run will deliver `events` events: the first fifth of them (at least one) warm the
  // plug-in up before its heap's growth is measured; fewer than two are not measured.
  void WillDeliver(std::int64_t events);
  // An event has been delivered (on any thread).
  void Delivered();
  // Prints the event line, numbered.
  void Announce(std::string_view what, const std::string& caption,
                std::initializer_list<Field> fields);

  Host& host() { return host_; }
  Simulation& simulation() { return simulation_; }
  Reporter& report() { return report_; }
  const Scenario& scenario() { return scenario_; }

 private:
  std::uint32_t Entry(std::string_view member);

  Host& host_;
  Simulation& simulation_;
  const Scenario& scenario_;
  Reporter& report_;
  HandlerClock& clock_;
  HeapMeter& heap_;
  std::int64_t warmUp_ = 0;
  std::atomic<std::int64_t> delivered_{0};
  Registration registration_;
  std::atomic<int> events_{0};  // numbered across the delivering threads
};

}  // namespace kestrave::hostsim
