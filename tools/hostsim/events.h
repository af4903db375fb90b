// The scenario's events delivered to the plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "json/json.h"
#include "tools/hostsim/plugin.h"
#include "tools/hostsim/scenario.h"

namespace kestrave::hostsim {

// The scenario's "events", each checked for its form before the run, and how they are
// delivered: "threads" threads at once (default 1), each delivering them "repeat" times
// (default 1), with ${THREAD} and ${REPEAT} the thread's number and the round, from 1.
class Events {
 public:
  explicit Events(const Scenario& scenario);
  void Deliver(Plugin& plugin) const;

 private:
  void DeliverOnce(Plugin& plugin) const;

  std::vector<json::JsonNode> list_;
  int threads_ = 1;
  std::int64_t repeat_ = 1;
};

}  // namespace kestrave::hostsim
