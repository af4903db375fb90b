// Kestrave's own state beside the module state: the settings file's path and the settings
// window. It lives from library load to unload like the module state.
#pragma once

#include <string>

#include "plugin/fault_report.h"
#include "settings/settings_window.h"

namespace kestrave {

struct TransferState {
  std::string settingsPath;
  SettingsWindow settingsWindow{&GuardCall};
};

// Made after the module state at start-up, released before it at tear-down. Idempotent.
void StartTransferState();
void StopTransferState();

// The state; valid between StartTransferState and StopTransferState.
TransferState& Transfer();

}  // namespace kestrave
