// What becomes of a file of a configured chat once its download address is known, by the
// options beyond the five settings: filtered out, or downloaded into the folder of its chat and
// month; a line in the record; the receipt for a file that was not stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hostapi/host_api.h"
#include "settings/settings.h"
#include "transfer/file_message.h"
#include "transfer/file_rules.h"

namespace kestrave {

struct ReceivedFile {
  ChatOrigin origin;
  std::int64_t sender = 0;
  FileReference file;
  std::string url;
};

// Has the host download the file as the settings say and returns the text to send into its
// chat when it was not stored and "失败时回复" is "是". A record that cannot be written is
// logged and changes nothing else.
std::optional<std::string> ReceiveFile(const HostApi& api, const SettingsSection& settings,
                                       const ReceivedFile& received);

}  // namespace kestrave
