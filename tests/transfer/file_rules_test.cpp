/*
 * Covers two decisions about an incoming file: which subfolder it goes to and whether it is held
 * back. ChatFolder builds a path from the rule, the chat and the time. FilterReason returns a text
 * when the size or the extension forbids the file, and nothing when it may pass.
 */
#include "transfer/file_rules.h"

#include <gtest/gtest.h>

namespace kestrave {
namespace {

TEST(ChatFolder, EachRuleForFriendsAndGroups) {
  const LocalTime december{2026, 12, 31, 23, 59, 59};
  // One second after december, so year and month both change, and the month must be padded to
  // "01".
  const LocalTime january{2027, 1, 1, 0, 0, 0};
  const ChatOrigin friendChat{false, 20002}, groupChat{true, 123456};
  struct Case {
    FolderRule rule;
    ChatOrigin origin;
    LocalTime time;
    const char* folder;
  };
  const Case cases[] = {
      {FolderRule::kNone, groupChat, december, ""},
      {FolderRule::kByChat, friendChat, december, "好友20002\\"},
      {FolderRule::kByChat, groupChat, december, "群123456\\"},
      {FolderRule::kByMonth, friendChat, december, "2026-12\\"},
      {FolderRule::kByMonth, groupChat, january, "2027-01\\"},
      {FolderRule::kByChatAndMonth, friendChat, january, "好友20002\\2027-01\\"},
      {FolderRule::kByChatAndMonth, groupChat, december, "群123456\\2026-12\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatFolder(c.rule, c.origin, c.time), c.folder);
  }
  EXPECT_EQ(FormatLocalTime({2027, 1, 2, 3, 4, 5}), "2027-01-02 03:04:05");
}

TEST(FilterReason, SizeAtBelowAndAboveTheLimitAndExtensionsWithoutCase) {
  // The third text is the limit in megabytes, so 1 allows 1048576 bytes; the fourth is the list of
  // ignored extensions.
  const ParsedOptions parsed = ParseTransferOptions({"", "", "1", "exe,Mp4,tar.gz", ""});
  const TransferOptions& options = parsed.options;
  struct Case {
    const char* saveName;
    const char* size;
    const char* reason;  // null: let through
  };
  // A size that is empty or no plain number never holds a file back. The extension is judged
  // before the size: Clip.MP4 is far over the limit, yet its reason names mp4. An entry must match
  // the whole end after a dot, so "notexe" passes.
  const Case cases[] = {
      {"a.pdf", "1048575", nullptr},
      {"a.pdf", "1048576", nullptr},
      {"a.pdf", "1048577", "大小 1048577 字节超过 1MB"},
      {"a.pdf", "", nullptr},
      {"a.pdf", "12KB", nullptr},
      {"setup.EXE", "10", "扩展名 exe 在忽略列表中"},
      {"clip.mp4", "10", "扩展名 mp4 在忽略列表中"},
      {"Clip.MP4", "99999999", "扩展名 mp4 在忽略列表中"},
      {"a.tar.gz", "10", "扩展名 tar.gz 在忽略列表中"},
      {"exe", "10", nullptr},
      {"a.exe.txt", "10", nullptr},
      {"notexe", "10", nullptr},
      {"表格.exe", "10", "扩展名 exe 在忽略列表中"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> reason = FilterReason(options, c.saveName, c.size);
    EXPECT_EQ(reason.value_or("(through)"), c.reason ? c.reason : "(through)")
        << c.saveName << " " << c.size;
  }
  EXPECT_FALSE(FilterReason(TransferOptions{}, "a.exe", "999999999999"));
}

}  // namespace
}  // namespace kestrave
