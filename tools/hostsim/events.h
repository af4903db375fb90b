// The scenario's events delivered to the plug-in.
#pragma once

#include <vector>

#include "json/json.h"
#include "tools/hostsim/plugin.h"
#include "tools/hostsim/scenario.h"

namespace kestrave::hostsim {

// The scenario's "events", each checked for its form before the run.
class Events {
 public:
  explicit Events(const Scenario& scenario);
  void Deliver(Plugin& plugin) const;

 private:
  std::vector<json::JsonNode> list_;
};

}  // namespace kestrave::hostsim
