// The module state that lives from library load to unload: what every plug-in keeps.
#pragma once

#include <string>
#include <string_view>

#include "hostapi/host_api.h"
#include "hostapi/host_memory.h"

namespace kestrave {

// A text returned by an export: it stays valid until the same export returns the next one.
class ResultSlot {
 public:
  // Takes `next` (owned, may be null), releases the previous text and returns `next`.
  const char* Replace(char* next) {
    text_.Reset(next);
    return text_.get();
  }
  void Clear() { text_.Reset(); }

 private:
  HostText text_;
};

struct ModuleState {
  HostApi hostApi;
  std::string appName;
  ResultSlot registration, ticketReply, verifyCodeReply, pluginMessageReply;
};

// Start-up: run directory made current, state created, JSON heap prepared. Idempotent.
void StartModule();
// Tear-down: the facade first, then the module's texts, then the JSON library's constants.
void StopModule();

// The state; valid between StartModule and StopModule.
ModuleState& Module();

std::string_view AppName();
void SetAppName(std::string_view name);

}  // namespace kestrave
