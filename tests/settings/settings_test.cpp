/*
 * Checks ReadSetting, SettingsSection and WriteSetting on real files in a temporary directory. The
 * read tests put bytes on disk directly and compare the values that come back; the write tests go
 * through WriteSetting and then check the values, the raw bytes or the number of files left. Plain
 * literals are GBK, the encoding in which keys and values are passed, while the file itself may be
 * in UTF-8 or UTF-16 LE.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/host/temp_directory.h"
#include "tests/host/threads_at_once.h"
#include "transfer/account_number.h"

namespace kestrave {
namespace {

using testing::ReadFileBytes;
using testing::TempDirectory;
using testing::WriteFileBytes;

class SettingsFile : public ::testing::Test {
 protected:
  // directory_ must stay declared before path_, which is built from it. Only the path is prepared:
  // the tests of a missing file and of a first write rely on there being no file yet.
  TempDirectory directory_;
  const std::string path_ = directory_.path() + std::string(kSettingsFileName);
};

TEST_F(SettingsFile, ReadsTheValueAsTheProfileFunctionsGiveIt) {
  struct Case {
    const char* file;
    const char* withoutDefault;
    const char* withDefault;
  };
  // The default stands in only for a key that is not there: "私聊机器人=" reads as "" even with a
  // default, while a missing key or section gives "默认". Blanks around a value are dropped, but
  // those inside quotes or between words stay.
  const Case cases[] = {
      {"[系统配置]\r\n私聊机器人=123\r\n", "123", "123"},
      {"[系统配置]\r\n私聊机器人 =   123 abc  \r\n", "123 abc", "123 abc"},
      {"[系统配置]\r\n私聊机器人=\"  12 \"\r\n", "  12 ", "  12 "},
      {"[系统配置]\r\n私聊机器人=\r\n", "", ""},
      {"[系统配置]\r\n通知群=5\r\n", "", "默认"},
      {"[其他]\r\n私聊机器人=5\r\n", "", "默认"},
      {"[系统配置]\r\n私聊机器人=乗億表\r\n", "乗億表", "乗億表"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path_, c.file);
    EXPECT_EQ(ReadSetting(path_, "私聊机器人"), c.withoutDefault) << c.file;
    EXPECT_EQ(ReadSetting(path_, "私聊机器人", "默认"), c.withDefault) << c.file;
  }
}

// One read of the section gives every key as a read of the key alone does.
TEST_F(SettingsFile, SectionReadGivesEachValueAsTheKeyReadDoes) {
  // The expected values come from ReadSetting, so these files need only cover the forms on which
  // two readers could differ: blanks, tabs, paired and unpaired quotes, a key without "=",
  // repeated keys, and keys differing only in case.
  const char* files[] = {
      "[系统配置]\r\n私聊机器人=123\r\n通知群=5\r\n",
      "[系统配置]\r\n私聊机器人 =   123 abc  \r\n\t通知群\t=\t6\t\r\n",
      "[系统配置]\r\n私聊机器人=\"  12 \"\r\n通知群='7'\r\n自定义目录=\"D:\\x'\r\n",
      "[系统配置]\r\n私聊机器人=\r\n通知群\r\n",
      "[其他]\r\n私聊机器人=5\r\n[系统配置]\r\n通知群=8\r\n[其他2]\r\n自定义目录=9\r\n",
      "[系统配置]\r\n私聊机器人=1\r\n私聊机器人=2\r\n;通知群=3\r\n",
      "[系统配置]\r\n私聊机器人=乗億表\r\nab=x=y\r\nAB=z\r\n",
      "[系统配置]\r\n私聊机器人=\"\"\r\n通知群=\"\r\n自定义目录=a\"\r\n",
  };
  // (A key starting with ";" is a comment to the section read, but none of ours does.)
  const char* keys[] = {"私聊机器人", "通知群", "自定义目录", "ab", "Ab", ""};
  for (const char* file : files) {
    WriteFileBytes(path_, file);
    const SettingsSection section(path_);
    for (const char* key : keys)
      EXPECT_EQ(section.Get(key), ReadSetting(path_, key)) << file << key;
  }
  // The short key comes last, behind more than 50000 bytes of other values, so a section read that
  // stopped early would lose it. Each long value is cut on its own to 10239 bytes, without
  // spilling into the next key.
  WriteFileBytes(path_, "[系统配置]\r\n自定义目录=" + std::string(12000, 'd') + "\r\n" +
                            "通知群=" + std::string(40000, 'g') + "\r\n私聊机器人=1\r\n");
  const SettingsSection section(path_);
  EXPECT_EQ(section.Get("自定义目录"), std::string(10239, 'd'));
  EXPECT_EQ(section.Get("通知群"), std::string(10239, 'g'));
  EXPECT_EQ(section.Get("私聊机器人"), "1");
  // An empty path and a missing file both act as a section without keys.
  EXPECT_EQ(SettingsSection("").Get("私聊机器人"), "");
  EXPECT_EQ(SettingsSection(directory_.path() + "missing.ini").Get("私聊机器人"), "");
}

TEST_F(SettingsFile, MissingFileGivesTheDefault) {
  EXPECT_EQ(ReadSetting(path_, "自定义目录"), "");
  EXPECT_EQ(ReadSetting(path_, "自定义目录", "C:\\Users\\Administrator\\Desktop\\"),
            "C:\\Users\\Administrator\\Desktop\\");
}

TEST_F(SettingsFile, BlankPathOrKeyReadsEmptyEvenWithDefault) {
  WriteFileBytes(path_, "[系统配置]\r\n私聊机器人=1\r\n");
  // A blank path or key is not treated as a missing setting: the result is empty and the default
  // "否" is not used, unlike for a missing file.
  EXPECT_EQ(ReadSetting("", "私聊机器人", "否"), "");
  EXPECT_EQ(ReadSetting(" \t", "私聊机器人", "否"), "");
  EXPECT_EQ(ReadSetting(path_, "", "否"), "");
  EXPECT_EQ(ReadSetting(path_, " ", "否"), "");
}

TEST_F(SettingsFile, LongValueIsCutToTheBuffer) {
  WriteFileBytes(path_, "[系统配置]\r\n自定义目录=" + std::string(12000, 'd') + "\r\n");
  // 10239 is one less than 10240: a buffer of that size keeps its last byte for the terminating
  // zero.
  EXPECT_EQ(ReadSetting(path_, "自定义目录"), std::string(10239, 'd'));
}

TEST_F(SettingsFile, EveryReadSeesTheFileAsItIsNow) {
  WriteFileBytes(path_, "[系统配置]\r\n是否开启返回文件链接=否\r\n");
  EXPECT_EQ(ReadSetting(path_, "是否开启返回文件链接"), "否");
  // This change bypasses WriteSetting, so a value remembered from the first read would still come
  // back as "否".
  WriteFileBytes(path_, "[系统配置]\r\n是否开启返回文件链接=是\r\n");
  EXPECT_EQ(ReadSetting(path_, "是否开启返回文件链接"), "是");
}

TEST_F(SettingsFile, WriteCreatesAndReplaces) {
  WriteSetting(path_, "通知群", "123");
  EXPECT_EQ(ReadSetting(path_, "通知群"), "123");
  WriteSetting(path_, "通知群", "456");
  // Adding a second key must leave the first as it was, so both are read back afterwards.
  WriteSetting(path_, "自定义目录", "D:\\files");
  EXPECT_EQ(ReadSetting(path_, "通知群"), "456");
  EXPECT_EQ(ReadSetting(path_, "自定义目录"), "D:\\files");
  EXPECT_NE(ReadFileBytes(path_).find("[系统配置]"), std::string::npos);
}

// A blank path must not fall through to a profile file of the system's.
TEST_F(SettingsFile, WriteWithBlankKeyOrPathStoresNothing) {
  WriteSetting(path_, "", "1");
  EXPECT_FALSE(std::filesystem::exists(path_));
  WriteSetting("", "通知群", "written-without-path");
  char value[64] = {};
  // GetProfileStringA reads the system's win.ini, where a write without a file name could end up.
  // Its default is empty, so "" means the key is not there.
  GetProfileStringA("系统配置", "通知群", "", value, sizeof value);
  EXPECT_STREQ(value, "");
}

TEST_F(SettingsFile, FullWidthNumberReadsAsTheAsciiNumber) {
  WriteSetting(path_, "群聊机器人", "１２３４５");
  WriteSetting(path_, "私聊机器人", "12345");
  // Full-width digits become a number in ToAccountNumber, so code that compares settings as raw
  // text would see these two as different.
  EXPECT_EQ(ToAccountNumber(ReadSetting(path_, "群聊机器人")), 12345);
  EXPECT_EQ(ToAccountNumber(ReadSetting(path_, "私聊机器人")), 12345);
}

TEST_F(SettingsFile, WriteTellsWhetherTheValueWasStored) {
  EXPECT_TRUE(WriteSetting(path_, "通知群", "1"));
  EXPECT_FALSE(WriteSetting("", "通知群", "2"));
  EXPECT_FALSE(WriteSetting(path_, " ", "2"));
  // The missing folder is not created for the write; the call reports failure instead.
  EXPECT_FALSE(WriteSetting(directory_.path() + "missing\\" + std::string(kSettingsFileName),
                            "通知群", "2"));
  // The refused writes all carried "2", so reading "1" shows that none of them reached the file.
  EXPECT_EQ(ReadSetting(path_, "通知群"), "1");
}

// The number of files in the test's directory: a write leaves no temporary file behind.
std::ptrdiff_t FileCount(const std::string& directory) {
  // The empty braces make a default-constructed iterator, which marks the end of any directory.
  // Every entry counts, subfolders included.
  return std::distance(std::filesystem::directory_iterator(directory), {});
}

// Bytes of a file in UTF-8 or UTF-16 LE, from literals of those encodings.
std::string Bytes(std::u8string_view text) { return std::string(text.begin(), text.end()); }
// wchar_t is two bytes in little-endian order on Windows, so the memory of a wide literal already
// is UTF-16 LE.
std::string Bytes(std::wstring_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Through the system's file functions: a UTF-8 file stays UTF-8 (with its byte-order mark, or
// without), a UTF-16 file stays UTF-16, and only the written line changes.
TEST_F(SettingsFile, WritesKeepTheFilesEncodingOnDisk) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"UTF-8", Bytes(u8"[系统配置]\n私聊机器人=1\n"),
       Bytes(u8"[系统配置]\n私聊机器人=10001\n自定义目录=D:\\收\n")},
      {"UTF-8 with byte-order mark", Bytes(u8"\uFEFF[系统配置]\n私聊机器人=1\n"),
       Bytes(u8"\uFEFF[系统配置]\n私聊机器人=10001\n自定义目录=D:\\收\n")},
      {"UTF-16 LE", Bytes(L"\uFEFF[系统配置]\r\n私聊机器人=1\r\n"),
       Bytes(L"\uFEFF[系统配置]\r\n私聊机器人=10001\r\n自定义目录=D:\\收\r\n")},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path_, c.before);
    EXPECT_TRUE(WriteSetting(path_, "私聊机器人", "10001")) << c.what;
    EXPECT_TRUE(WriteSetting(path_, "自定义目录", "D:\\收")) << c.what;
    EXPECT_EQ(ReadFileBytes(path_), c.after) << c.what;
    EXPECT_EQ(ReadSetting(path_, "自定义目录"), "D:\\收") << c.what;
    EXPECT_EQ(FileCount(directory_.path()), 1);
  }
}

// Writers on many threads at once (the window and a second window, say) lose no write.
TEST_F(SettingsFile, ConcurrentWritersLoseNoWrite) {
  // Each thread counts its own key from 1 to 20, but all keys share one file. If two writers could
  // read the same old contents, the later one would drop the other's line or put back an older
  // number, and some key would not end at 20.
  constexpr int kThreads = 8, kWrites = 20;
  testing::OnThreadsAtOnce(kThreads, [&](int t) {
    for (int i = 1; i <= kWrites; ++i)
      EXPECT_TRUE(WriteSetting(path_, "键" + std::to_string(t), std::to_string(i)));
  });
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(ReadSetting(path_, "键" + std::to_string(t)), std::to_string(kWrites));
  EXPECT_EQ(FileCount(directory_.path()), 1);
}

// A read-only file is refused whole: it keeps its bytes and no temporary file stays.
TEST_F(SettingsFile, ReadOnlyFileIsLeftAsItIs) {
  WriteFileBytes(path_, "[系统配置]\r\n通知群=1\r\n");
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteSetting(path_, "通知群", "2"));
  EXPECT_EQ(ReadFileBytes(path_), "[系统配置]\r\n通知群=1\r\n");
  EXPECT_EQ(FileCount(directory_.path()), 1);
  // Windows refuses to delete a read-only file, so the attribute is cleared to let the directory
  // be removed afterwards.
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace kestrave
