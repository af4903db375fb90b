#include "transfer/transfer_options.h"

#include <gtest/gtest.h>

#include "transfer/file_rules.h"

namespace kestrave {
namespace {

TEST(TransferOptions, MissingKeysKeepTodaysBehaviour) {
  const ParsedOptions parsed = ParseTransferOptions({});
  EXPECT_TRUE(parsed.unreadable.empty());
  EXPECT_EQ(parsed.options.folders, FolderRule::kNone);
  EXPECT_FALSE(parsed.options.record);
  EXPECT_EQ(parsed.options.largestBytes, 0u);
  EXPECT_TRUE(parsed.options.ignoredExtensions.empty());
  EXPECT_FALSE(parsed.options.replyOnFailure);
  EXPECT_EQ(DescribeOptions(parsed.options),
            "分目录方式：无；记录文件：否；最大文件大小MB：不限；忽略扩展名：无；失败时回复：否；"
            "最少剩余空间MB：不检查");
}

TEST(TransferOptions, EveryOptionOn) {
  const ParsedOptions parsed =
      ParseTransferOptions({"按会话按月", "是", "100", "exe,APK，.mp4；*.tar.gz", "是", "2048"});
  EXPECT_TRUE(parsed.unreadable.empty());
  EXPECT_EQ(parsed.options.folders, FolderRule::kByChatAndMonth);
  EXPECT_TRUE(parsed.options.record);
  EXPECT_EQ(parsed.options.largestBytes, 100u << 20);
  EXPECT_EQ(parsed.options.ignoredExtensions,
            (std::vector<std::string>{"exe", "apk", "mp4", "tar.gz"}));
  EXPECT_TRUE(parsed.options.replyOnFailure);
  EXPECT_EQ(parsed.options.leastFreeBytes, 2048ull << 20);
  EXPECT_EQ(DescribeOptions(parsed.options),
            "分目录方式：按会话按月；记录文件：是；最大文件大小MB：100；"
            "忽略扩展名：exe,apk,mp4,tar.gz；失败时回复：是；最少剩余空间MB：2048");
}

TEST(TransferOptions, FolderRules) {
  const std::pair<const char*, FolderRule> cases[] = {
      {"", FolderRule::kNone},
      {"无", FolderRule::kNone},
      {"按会话", FolderRule::kByChat},
      {"按月", FolderRule::kByMonth},
      {"按会话按月", FolderRule::kByChatAndMonth},
  };
  for (const auto& [text, rule] : cases) {
    OptionTexts texts;
    texts.folders = text;
    EXPECT_EQ(ParseTransferOptions(texts).options.folders, rule) << text;
  }
}

TEST(TransferOptions, LimitsInMegabytes) {
  struct Case {
    const char* text;
    std::uint64_t bytes;
    const char* shown;  // the limit as the start log and the reasons name it, before "MB"
  };
  const Case cases[] = {
      {"", 0, ""},
      {"0", 0, ""},
      {"1", 1048576, "1"},
      {"0.5", 524288, "0.5"},
      {"2.25", 2359296, "2.25"},
      {"007", 7340032, "007"},
      {"100M", 104857600, "100"},
      {"100MB", 104857600, "100"},
      {"100 MB", 104857600, "100"},
      {"100mb", 104857600, "100"},
      {"1.5MB", 1572864, "1.5"},
      {"1.5 m", 1572864, "1.5"},
      {"100兆", 104857600, "100"},
      {"0.5　兆", 524288, "0.5"},
  };
  for (const Case& c : cases) {
    OptionTexts texts;
    texts.largest = c.text;
    texts.leastFree = c.text;
    const ParsedOptions parsed = ParseTransferOptions(texts);
    EXPECT_TRUE(parsed.unreadable.empty()) << c.text;
    EXPECT_EQ(parsed.options.largestBytes, c.bytes) << c.text;
    EXPECT_EQ(parsed.options.leastFreeBytes, c.bytes) << c.text;
    if (c.bytes == 0) continue;
    const std::string above = std::to_string(c.bytes + 1);
    EXPECT_EQ(FilterReason(parsed.options, "a.pdf", above),
              "大小 " + above + " 字节超过 " + c.shown + "MB");
    EXPECT_EQ(FilterReason(parsed.options, "a.pdf", "1", c.bytes).value_or(""),
              "磁盘剩余空间 " + std::to_string(c.bytes >> 20) + "MB，下载后将少于最少剩余空间 " +
                  c.shown + "MB");
  }
}

// Each value is named with its key and counts as missing.
TEST(TransferOptions, ValuesThatCannotBeReadAreNamedAndIgnored) {
  struct Case {
    OptionTexts texts;
    std::string_view key;
    const char* value;
  };
  const Case cases[] = {
      {{"按日", "", "", "", ""}, kFolderRuleKey, "按日"},
      {{"按月按会话", "", "", "", ""}, kFolderRuleKey, "按月按会话"},
      {{"", "yes", "", "", ""}, kRecordKey, "yes"},
      {{"", "", "十", "", ""}, kLargestFileKey, "十"},
      {{"", "", "-5", "", ""}, kLargestFileKey, "-5"},
      {{"", "", "1.", "", ""}, kLargestFileKey, "1."},
      {{"", "", "1e3", "", ""}, kLargestFileKey, "1e3"},
      {{"", "", "99999999999999", "", ""}, kLargestFileKey, "99999999999999"},
      {{"", "", "MB", "", ""}, kLargestFileKey, "MB"},
      {{"", "", "100 KB", "", ""}, kLargestFileKey, "100 KB"},
      {{"", "", "100MBM", "", ""}, kLargestFileKey, "100MBM"},
      {{"", "", "", "*", ""}, kIgnoredExtensionsKey, "*"},
      {{"", "", "", "", "1"}, kReplyOnFailureKey, "1"},
      {{"", "", "", "", "", "两千"}, kLeastFreeSpaceKey, "两千"},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = ParseTransferOptions(c.texts);
    ASSERT_EQ(parsed.unreadable, (std::vector<UnreadableSetting>{{c.key, c.value}})) << c.value;
    EXPECT_EQ(DescribeOptions(parsed.options), DescribeOptions(TransferOptions{})) << c.value;
  }
  EXPECT_EQ(DescribeUnreadable({kLargestFileKey, "十"}),
            "设置“最大文件大小MB”的值“十”无法识别，已忽略");
}

// An item that names no extension is named alone; the items around it still filter.
TEST(TransferOptions, ExtensionItemsAreReadEachOnItsOwn) {
  struct Case {
    const char* text;
    std::vector<std::string> kept;
    std::vector<std::string> unreadable;
  };
  const Case cases[] = {
      {"exe, *.apk|bat", {"exe"}, {"*.apk|bat"}},
      {".EXE;*.Mp4、a/b *", {"exe", "mp4"}, {"a/b", "*"}},
      {"<>", {}, {"<>"}},
  };
  for (const Case& c : cases) {
    OptionTexts texts;
    texts.ignoredExtensions = c.text;
    const ParsedOptions parsed = ParseTransferOptions(texts);
    EXPECT_EQ(parsed.options.ignoredExtensions, c.kept) << c.text;
    std::vector<UnreadableSetting> named;
    for (const std::string& item : c.unreadable) named.push_back({kIgnoredExtensionsKey, item});
    EXPECT_EQ(parsed.unreadable, named) << c.text;
  }
}

}  // namespace
}  // namespace kestrave
