// What the plug-in tells the operator through the host's log about its settings: at start,
// the folder files go to and the active options; any setting whose value cannot be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hostapi/host_api.h"
#include "transfer/transfer_options.h"

namespace kestrave {

// Logs the absolute folder received files go to with the active options, then a line for each
// setting that cannot be read. Called when the plug-in is enabled.
void ReportStart(const HostApi& api, std::string_view settingsPath);

// Logs a line for each of `unreadable` not yet logged with that value since the last start, so
// a value changed while the plug-in runs is named once, not on every message.
void LogUnreadableOnce(const HostApi& api, const std::vector<UnreadableSetting>& unreadable);

// Logs each of `lines` not yet logged since the last start.
void LogOnce(const HostApi& api, const std::vector<std::string>& lines);

}  // namespace kestrave
