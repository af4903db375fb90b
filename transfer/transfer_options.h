// The options beyond the five settings, in the same section of the settings file and read on
// every message like them: folders per chat and month, the record of received files, the
// filters, and the receipt for a file that was not stored. A key that is missing or empty
// leaves today's behaviour; a value that cannot be read is named and ignored, never guessed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave {

inline constexpr std::string_view kFolderRuleKey = "分目录方式";
inline constexpr std::string_view kRecordKey = "记录文件";
inline constexpr std::string_view kLargestFileKey = "最大文件大小MB";
inline constexpr std::string_view kIgnoredExtensionsKey = "忽略扩展名";
inline constexpr std::string_view kReplyOnFailureKey = "失败时回复";
inline constexpr std::string_view kLeastFreeSpaceKey = "最少剩余空间MB";

// Where under the directory a file goes: the directory itself ("无"), a folder per chat
// ("按会话"), per month of arrival ("按月"), or per chat and within it per month ("按会话按月").
enum class FolderRule { kNone, kByChat, kByMonth, kByChatAndMonth };
// The values that name each rule, in FolderRule order; an empty value means "无" too.
inline constexpr std::string_view kFolderRuleNames[] = {"无", "按会话", "按月", "按会话按月"};

struct TransferOptions {
  FolderRule folders = FolderRule::kNone;
  bool record = false;
  // Files above this many bytes are not downloaded; 0 sets no limit.
  std::uint64_t largestBytes = 0;
  // The number as written in the setting, without its unit: the start log and the reasons
  // put "MB" after it.
  std::string largestText;
  // In ASCII lower case, without the dot.
  std::vector<std::string> ignoredExtensions;
  bool replyOnFailure = false;
  // A file is not downloaded when it would leave less than this many bytes free on the
  // directory's drive; 0 sets no such floor.
  std::uint64_t leastFreeBytes = 0;
  std::string leastFreeText;
};

// The values of the option keys as the settings file gives them.
struct OptionTexts {
  std::string folders, record, largest, ignoredExtensions, replyOnFailure;
  std::string leastFree = {};
};

// The keys of OptionTexts, in its order, for reading them.
inline constexpr std::string_view kOptionKeys[] = {kFolderRuleKey,     kRecordKey,
                                                   kLargestFileKey,    kIgnoredExtensionsKey,
                                                   kReplyOnFailureKey, kLeastFreeSpaceKey};

struct UnreadableSetting {
  std::string_view key;
  std::string value;
  bool operator==(const UnreadableSetting&) const = default;
};

struct ParsedOptions {
  TransferOptions options;
  // Settings whose value could not be read; each counts as missing.
  std::vector<UnreadableSetting> unreadable;
};

// "是" turns a switch on; empty and "否" leave it off. A size is a decimal number of megabytes
// of 1,048,576 bytes ("0.5" allowed), with or without the unit: "M", "MB" (either case) or
// "兆", blanks allowed before it. Extensions are separated by commas, semicolons, "、" or
// blanks (full-width forms too), each with or without a leading "." or "*."; each item is read
// on its own, an item that names no extension is named as unreadable and the others are kept.
ParsedOptions ParseTransferOptions(const OptionTexts& texts);

// The active options as the start log shows them, e.g. "分目录方式：按月；记录文件：否；…".
std::string DescribeOptions(const TransferOptions& options);

// The log line for a setting that was ignored.
std::string DescribeUnreadable(const UnreadableSetting& setting);

}  // namespace kestrave
