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
  std::int64_t robot = 0;  // the robot that received it, which answers in its chat
};

// Has the host download the file as the settings say and returns the text to send into its
// chat when it was not stored and "失败时回复" is "是". With the record or the receipt on, a
// download handed to the host is watched (DownloadWatch): its line in the record says how it
// ended, and a file not seen is logged and, with the receipt on, answered in its chat later.
// A record that cannot be written is logged and changes nothing else.
std::optional<std::string> ReceiveFile(const HostApi& api, const SettingsSection& settings,
                                       const ReceivedFile& received);

// When the plug-in is disabled or unloaded: the watch on downloads ends (each file still
// awaited is looked at once more and recorded as saved or unconfirmed), and the record's lines
// not written yet get one more try; lines lost are logged. `api` must be the one the files
// were received with.
void EndTransfers(const HostApi& api);

}  // namespace kestrave
