#include "transfer/transfer_options.h"

#include <array>
#include <optional>

#include "transfer/list_items.h"
#include "transfer/save_name.h"

namespace kestrave {
namespace {

std::optional<FolderRule> ReadFolderRule(std::string_view text) {
  if (text.empty()) return FolderRule::kNone;
  for (std::size_t i = 0; i < std::size(kFolderRuleNames); ++i) {
    if (kFolderRuleNames[i] == text) return static_cast<FolderRule>(i);
  }
  return std::nullopt;
}

std::string_view NameOf(FolderRule rule) {
  return kFolderRuleNames[static_cast<std::size_t>(rule)];
}

// The match is exact: a blank before or after the word makes the value unreadable.
std::optional<bool> ReadSwitch(std::string_view text) {
  if (text == "是") return true;
  if (text.empty() || text == "否") return false;
  return std::nullopt;
}

constexpr std::uint64_t kMegabyte = 1 << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whole megabytes, then up to six digits of a fraction; none for any other text, and for a
// limit beyond 2^43 megabytes, which no disk holds.
std::optional<std::uint64_t> ReadMegabytes(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == text.npos ? "" : text.substr(dot + 1);
  // Thirteen digits at most keep the sum below far from 64-bit overflow until the range check. A
  // dot needs digits on both sides, so ".5" and "1." are refused.
  if (whole.empty() || whole.size() > 13 || fraction.size() > 6) return std::nullopt;
  if (dot != text.npos && fraction.empty()) return std::nullopt;
  std::uint64_t megabytes = 0, millionths = 0, scale = 1000000;
  for (const char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
    megabytes = megabytes * 10 + static_cast<std::uint64_t>(c - '0');
  }
  for (const char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
    // Each digit is worth a tenth of the one before it: "0.5" gives 500000 millionths, which
    // become 524288 bytes.
    scale /= 10;
    millionths += static_cast<std::uint64_t>(c - '0') * scale;
  }
  // Below 2^43 megabytes the byte count stays below 2^63, so the product and the added fraction
  // fit in 64 bits.
  if (megabytes >= (std::uint64_t{1} << 43)) return std::nullopt;
  return megabytes * kMegabyte + millionths * kMegabyte / 1000000;
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  text.remove_prefix(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(ending[i])) return false;
  }
  return true;
}

// The number of a size written with its unit, as operators write it: "100M", "100MB",
// "100 mb", "1.5MB" and "100兆" all give their number; a text without a unit is kept whole.
std::string_view WithoutUnit(std::string_view text) {
  for (const std::string_view unit : {"兆", "mb", "m"}) {
    if (!EndsWithNoCase(text, unit)) continue;
    text.remove_suffix(unit.size());
    while (text.ends_with(' ') || text.ends_with('\t') || text.ends_with("　"))
      text.remove_suffix(text.ends_with("　") ? 2 : 1);
    break;
  }
  return text;
}

std::optional<std::string> ReadExtension(std::string_view entry) {
  // "*.txt", ".txt" and "txt" all give "txt". Only the front is stripped, so "tar.gz" keeps its
  // inner dot, and "*." leaves nothing and is refused.
  if (entry.starts_with("*.")) entry.remove_prefix(2);
  if (entry.starts_with('.')) entry.remove_prefix(1);
  if (entry.empty()) return std::nullopt;
  for (const char c : entry) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != entry.npos)
      return std::nullopt;
  }
  return FoldedFileName(entry);
}

// Each item of the list on its own: the readable ones are kept, each other one is named.
std::vector<std::string> ReadExtensions(ParsedOptions& parsed, std::string_view text) {
  std::vector<std::string> extensions;
  for (const std::string_view item : ListItems(text)) {
    if (std::optional<std::string> extension = ReadExtension(item)) {
      extensions.push_back(std::move(*extension));
    } else {
      parsed.unreadable.push_back({kIgnoredExtensionsKey, std::string(item)});
    }
  }
  return extensions;
}

// Takes the value that `read` gives for `text`, or names the setting as unreadable.
template <class T, class Read>
void Take(ParsedOptions& parsed, std::string_view key, const std::string& text, Read read,
          T& into) {
  if (auto value = read(text)) {
    into = std::move(*value);
  } else {
    parsed.unreadable.push_back({key, text});
  }
}

std::string_view YesNo(bool on) { return on ? "是" : "否"; }

}  // namespace

ParsedOptions ParseTransferOptions(const OptionTexts& t) {
  ParsedOptions parsed;
  TransferOptions& o = parsed.options;
  Take(parsed, kFolderRuleKey, t.folders, ReadFolderRule, o.folders);
  Take(parsed, kRecordKey, t.record, ReadSwitch, o.record);
  const auto megabytes = [](std::string_view text) {
    return text.empty() ? std::optional<std::uint64_t>(0) : ReadMegabytes(WithoutUnit(text));
  };
  Take(parsed, kLargestFileKey, t.largest, megabytes, o.largestBytes);
  if (o.largestBytes != 0) o.largestText = WithoutUnit(t.largest);
  o.ignoredExtensions = ReadExtensions(parsed, t.ignoredExtensions);
  Take(parsed, kReplyOnFailureKey, t.replyOnFailure, ReadSwitch, o.replyOnFailure);
  Take(parsed, kLeastFreeSpaceKey, t.leastFree, megabytes, o.leastFreeBytes);
  if (o.leastFreeBytes != 0) o.leastFreeText = WithoutUnit(t.leastFree);
  return parsed;
}

std::string DescribeOptions(const TransferOptions& o) {
  std::string extensions;
  for (const std::string& e : o.ignoredExtensions) {
    if (!extensions.empty()) extensions += ',';
    extensions += e;
  }
  std::string text = "分目录方式：";
  text += NameOf(o.folders);
  text += "；记录文件：";
  text += YesNo(o.record);
  text += "；最大文件大小MB：";
  text += o.largestBytes == 0 ? "不限" : o.largestText;
  text += "；忽略扩展名：";
  text += extensions.empty() ? "无" : extensions;
  text += "；失败时回复：";
  text += YesNo(o.replyOnFailure);
  text += "；最少剩余空间MB：";
  text += o.leastFreeBytes == 0 ? "不检查" : o.leastFreeText;
  return text;
}

std::string DescribeUnreadable(const UnreadableSetting& s) {
  return "设置“" + std::string(s.key) + "”的值“" + s.value + "”无法识别，已忽略";
}

}  // namespace kestrave
