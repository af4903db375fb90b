#include "transfer/file_rules.h"

#include <charconv>
#include <cstdio>

#include "transfer/save_name.h"

namespace kestrave {

std::optional<std::uint64_t> ReadBytes(std::string_view text) {
  std::uint64_t bytes = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, bytes);
  // Parsing stops at the first byte that is no digit: "12KB" reads as 12 but leaves `stop` short
  // of `end`, so it counts as no number. A value too large for 64 bits sets `error`.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return bytes;
}

namespace {

// The entry of `extensions` that the folded name ends in after a dot, or null.
const std::string* IgnoredExtensionOf(const TransferOptions& options, std::string_view saveName) {
  // Only the name is folded here, so an entry with ASCII capitals would never match.
  const std::string folded = FoldedFileName(saveName);
  for (const std::string& e : options.ignoredExtensions) {
    // With entry "gz", "a.gz" has its dot at index 4 - 2 - 1 = 1 and matches; "agz" has 'a' at
    // index 0 and does not. The size test comes first to keep that index from wrapping below zero.
    if (folded.size() > e.size() && folded.ends_with(e) &&
        folded[folded.size() - e.size() - 1] == '.') {
      return &e;
    }
  }
  return nullptr;
}

}  // namespace

std::string FormatLocalTime(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string ChatFolder(FolderRule rule, const ChatOrigin& origin, const LocalTime& arrival) {
  std::string folder;
  // kByChatAndMonth passes this test and the next, which puts the month folder inside the chat
  // folder.
  if (rule == FolderRule::kByChat || rule == FolderRule::kByChatAndMonth) {
    folder += origin.group ? "群" : "好友";
    folder += std::to_string(origin.number);
    folder += '\\';
  }
  if (rule == FolderRule::kByMonth || rule == FolderRule::kByChatAndMonth) {
    char month[16];
    std::snprintf(month, sizeof month, "%04d-%02d\\", arrival.year, arrival.month);
    folder += month;
  }
  return folder;
}

std::optional<std::string> FilterReason(const TransferOptions& options, std::string_view saveName,
                                        std::string_view sizeText,
                                        std::optional<std::uint64_t> freeBytes) {
  if (const std::string* extension = IgnoredExtensionOf(options, saveName)) {
    return "扩展名 " + *extension + " 在忽略列表中";
  }
  const std::optional<std::uint64_t> bytes = ReadBytes(sizeText);
  if (options.largestBytes != 0 && bytes && *bytes > options.largestBytes) {
    return "大小 " + std::string(sizeText) + " 字节超过 " + options.largestText + "MB";
  }
  const std::uint64_t size = bytes.value_or(0);
  if (options.leastFreeBytes != 0 && freeBytes &&
      (*freeBytes < options.leastFreeBytes || *freeBytes - options.leastFreeBytes < size)) {
    return "磁盘剩余空间 " + std::to_string(*freeBytes >> 20) + "MB，下载后将少于最少剩余空间 " +
           options.leastFreeText + "MB";
  }
  return std::nullopt;
}

}  // namespace kestrave
