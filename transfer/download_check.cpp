#include "transfer/download_check.h"

#include <algorithm>

namespace kestrave {
namespace {

// Texts are built by appending: GCC 12 warns wrongly about a literal + std::string.
std::string Bytes(std::uint64_t size) { return std::to_string(size).append(" 字节"); }

// What was there at the last look, after what the reader is told of the time.
std::string WhatWasThere(const FileSight& last) {
  if (!last.exists) return "仍没有这个文件";
  return std::string("文件仍不完整（").append(Bytes(last.size)).append("）");
}

}  // namespace

std::optional<std::uint32_t> NextLookAfter(std::uint32_t elapsed) {
  const auto next = std::upper_bound(kLookAfterSeconds.begin(), kLookAfterSeconds.end(), elapsed);
  if (next == kLookAfterSeconds.end()) return std::nullopt;
  return *next;
}

bool HasArrived(const FileSight& now, const std::optional<FileSight>& previous,
                std::optional<std::uint64_t> expected) {
  if (!now.exists) return false;
  if (expected && now.size == *expected) return true;
  return now.size > 0 && previous == now;
}

std::string NotSeenReason(const FileSight& last) {
  return std::string("交给框架下载 ")
      .append(std::to_string(kWatchLimitSeconds / 60))
      .append(" 分钟后")
      .append(WhatWasThere(last));
}

std::string DownloadOutcomeText(DownloadEnd end, const FileSight& last) {
  switch (end) {
    case DownloadEnd::kSaved:
      return std::string("已保存：").append(Bytes(last.size));
    case DownloadEnd::kNotSeen:
      return std::string("未见文件：").append(NotSeenReason(last));
    case DownloadEnd::kUnconfirmed:
      break;
  }
  return std::string("未确认：插件停用时").append(WhatWasThere(last));
}

std::string NotSeenLogLine(std::string_view name, const FileSight& last) {
  std::string line = "未见文件“";
  return line.append(name).append("”：").append(NotSeenReason(last));
}

std::string NotSeenReceipt(std::string_view name, const FileSight& last) {
  std::string line = "文件未保存：“";
  return line.append(name).append("”").append(NotSeenReason(last));
}

}  // namespace kestrave
