// Whether a file handed to the host's download has arrived, judged from what the file system
// shows at the path the host was given, and when to look again. The host may download before
// its call returns or in the background, and it says neither whether nor when it is done.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrave {

// What the file system shows at a path at one look.
struct FileSight {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t written = 0;  // the last write time, as the system counts it
  bool operator==(const FileSight&) const = default;
};

// Seconds after the hand-over at which a file that was not there at once is looked at again:
// often at first, when most downloads end, then ever more rarely. A file not there at the last
// look is not seen.
inline constexpr std::array<std::uint32_t, 11> kLookAfterSeconds = {3,   6,   10,  20,  40, 60,
                                                                    120, 180, 300, 450, 600};
inline constexpr std::uint32_t kWatchLimitSeconds = kLookAfterSeconds.back();

// The time of the first look after `elapsed` seconds, or none past the last one.
std::optional<std::uint32_t> NextLookAfter(std::uint32_t elapsed);

// A file has arrived when it has the size the message gives, or, when the message gives no
// size or another one, when it is not empty and has not changed since the previous look. An
// empty file is taken for the placeholder of a download still running under a temporary name,
// unless the message says the file is empty.
bool HasArrived(const FileSight& now, const std::optional<FileSight>& previous,
                std::optional<std::uint64_t> expected);

// How the watch on a download ended.
enum class DownloadEnd {
  kSaved,        // the file arrived
  kNotSeen,      // not there, or not whole, at the last look
  kUnconfirmed,  // the plug-in was disabled while it was still awaited
};

// The record's outcome for a download that ended so, `last` being the last look: "已保存：…"
// with the size, "未见文件：…" or "未确认：…" with what was there.
std::string DownloadOutcomeText(DownloadEnd end, const FileSight& last);

// Why a file is not seen, after "未见文件：" in the record, the log line and the receipt.
std::string NotSeenReason(const FileSight& last);

// The log line and the receipt for a file of `name` (as the host named it) not seen.
std::string NotSeenLogLine(std::string_view name, const FileSight& last);
std::string NotSeenReceipt(std::string_view name, const FileSight& last);

}  // namespace kestrave
