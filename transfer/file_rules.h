// The rules that decide, per received file, where under the directory it goes and whether it
// is taken at all: the folder of its chat and month, and the size and extension filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/transfer_options.h"

namespace kestrave {

// A local date and time of day, as the system clock gives it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "yyyy-MM-dd HH:mm:ss".
std::string FormatLocalTime(const LocalTime& time);

// The chat a file came from: a group, or a friend in a private chat.
struct ChatOrigin {
  bool group = false;
  std::int64_t number = 0;  // the group, or the friend's account
};

// The folder under the directory that `rule` gives, ending in a backslash, or the empty text
// for the directory itself: "群<group>\" or "好友<friend>\", then "<yyyy-MM>\".
std::string ChatFolder(FolderRule rule, const ChatOrigin& origin, const LocalTime& arrival);

// A size in bytes as a message gives it: decimal digits only; none for any other text.
std::optional<std::uint64_t> ReadBytes(std::string_view text);

// Why a file of save name `saveName` and size `sizeText` (as the message gives it, in bytes)
// is not to be downloaded, or none when the filters let it through. A size that is no number
// is let through by the size limit, and counts as 0 against `freeBytes`, the room on the
// directory's drive (none when unknown: the floor cannot judge it).
std::optional<std::string> FilterReason(const TransferOptions& options, std::string_view saveName,
                                        std::string_view sizeText,
                                        std::optional<std::uint64_t> freeBytes = std::nullopt);

}  // namespace kestrave
