#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>

#include "hostapi/utf8.h"
#include "json/platform.h"

namespace kestrave {
namespace {

constexpr char kSection[] = "系统配置";

// Texts in the tests are GBK literals; these give their bytes in the other encodings.
std::string InUtf8(std::string_view gbk) { return Utf16ToUtf8(json::platform::GbkToUtf16(gbk)); }
std::string InUtf16(std::string_view gbk) {
  std::string bytes;
  for (const char16_t c : json::platform::GbkToUtf16(gbk)) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

struct EncodingCase {
  TextEncoding encoding;
  std::string (*bytes)(std::string_view gbk);
};
const EncodingCase kEncodings[] = {
    {TextEncoding::kGbk, [](std::string_view t) { return std::string(t); }},
    {TextEncoding::kUtf8, InUtf8},
    {TextEncoding::kUtf8WithBom, [](std::string_view t) { return "\xEF\xBB\xBF" + InUtf8(t); }},
    {TextEncoding::kUtf16Le, [](std::string_view t) { return "\xFF\xFE" + InUtf16(t); }},
};

constexpr char kFile[] =
    "; 插件设置\r\n"
    "[系统配置]\r\n"
    "私聊机器人=10001\r\n"
    "自定义目录 = D:\\收到的\\文件\r\n"
    "\r\n"
    "[其他]\r\n"
    "名字=值\r\n";

// Each encoding is read as such, and a write changes the one line it must, in that encoding:
// a value replaced in place, a new key at the end of its section before the blank line.
TEST(IniTextTest, ReadsAndWritesEachEncodingInPlace) {
  for (const EncodingCase& e : kEncodings) {
    const std::string name(EncodingName(e.encoding));
    IniText text(e.bytes(kFile));
    EXPECT_EQ(text.Encoding(), e.encoding) << name;
    EXPECT_FALSE(text.IsMixed()) << name;
    EXPECT_EQ(text.Get(kSection, "私聊机器人"), "10001") << name;
    EXPECT_EQ(text.Get(kSection, "自定义目录"), "D:\\收到的\\文件") << name;
    EXPECT_EQ(text.Get("其他", "名字"), "值") << name;

    text.Set(kSection, "自定义目录", "E:\\新目录");
    text.Set(kSection, "群聊机器人", "10002");
    EXPECT_EQ(text.Bytes(), e.bytes("; 插件设置\r\n"
                                    "[系统配置]\r\n"
                                    "私聊机器人=10001\r\n"
                                    "自定义目录 = E:\\新目录\r\n"
                                    "群聊机器人=10002\r\n"
                                    "\r\n"
                                    "[其他]\r\n"
                                    "名字=值\r\n"))
        << name;
    EXPECT_EQ(IniText(text.Bytes()).Get(kSection, "自定义目录"), "E:\\新目录") << name;
  }
}

// A file without the section gets one at its end, in the file's encoding, never in GBK.
TEST(IniTextTest, AddsAMissingSectionInTheFilesEncoding) {
  for (const EncodingCase& e : kEncodings) {
    IniText text(e.bytes("[其他]\n名字=值"));
    text.Set(kSection, "通知群", "30003");
    EXPECT_EQ(text.Bytes(), e.bytes("[其他]\n名字=值\n\n[系统配置]\n通知群=30003\n"))
        << EncodingName(e.encoding);
  }
  IniText empty;
  empty.Set(kSection, "通知群", "30003");
  EXPECT_EQ(empty.Bytes(), "[系统配置]\r\n通知群=30003\r\n");
}

// The rules of the system's profile functions, in any encoding.
TEST(IniTextTest, ReadsByTheProfileRules) {
  struct Case {
    const char* file;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"[系统配置]\r\n  私聊机器人 \t=  12 3  \r\n", "私聊机器人", "12 3"},
      {"[系统配置]\r\n私聊机器人=\"  12 \"\r\n", "私聊机器人", "  12 "},
      {"[系统配置]\r\n私聊机器人='1'\r\n", "私聊机器人", "1"},
      {"[系统配置]\r\n私聊机器人=\"1'\r\n", "私聊机器人", "\"1'"},
      {"[系统配置]\r\n私聊机器人=\r\n", "私聊机器人", ""},
      {"[系统配置]\r\n私聊机器人=1\r\n私聊机器人=2\r\n", "私聊机器人", "1"},
      {"[系统配置]\r\nKey=a=b\r\n", "kEY", "a=b"},
      {"[ 系统配置 ]\r\n通知群=5\r\n", "通知群", "5"},
      {"[系统配置]\r\n;通知群=5\r\n", "通知群", std::nullopt},
      {"[系统配置]\r\n通知群\r\n通知群=6\r\n", "通知群", "6"},
      {"通知群=5\r\n[系统配置]\r\n", "通知群", std::nullopt},
      {"[其他]\r\n通知群=5\r\n", "通知群", std::nullopt},
      // A section written twice counts as one; its first key wins.
      {"[系统配置]\r\n通知群=7\r\n[其他]\r\n[系统配置]\r\n通知群=8\r\n私聊机器人=9\r\n",
       "私聊机器人", "9"},
      {"[系统配置]\r\n通知群=7\r\n[系统配置]\r\n通知群=8\r\n", "通知群", "7"},
      {"[系统配置]\n通知群=5", "通知群", "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniText(c.file).Get(kSection, c.key), c.value) << c.file;
  }
  const std::string longValue(10300, 'd');
  EXPECT_EQ(IniText("[系统配置]\n通知群=" + longValue).Get(kSection, "通知群"),
            std::string(10239, 'd'));
  // The cut never leaves half a character.
  std::string chinese;
  for (int i = 0; i < 6000; ++i) chinese += "汉";
  EXPECT_EQ(IniText("[系统配置]\nx=a" + chinese).Get(kSection, "x")->size(), 10239u);
}

// GBK text can be well-formed UTF-8 by chance ("通知群" in GBK reads as three Greek and Latin
// letters): only UTF-8 with a character of three bytes or more counts as UTF-8.
TEST(IniTextTest, TextThatIsValidBothWaysReadsAsWhatItMostLikelyIs) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"[系统配置]\n通知群=123\n", TextEncoding::kGbk, "通知群", "123"},
      {"[a]\n通知群=123\n", TextEncoding::kGbk, "", ""},
      {InUtf8("[系统配置]\n自定义目录=D:\\Café\n"), TextEncoding::kUtf8, "自定义目录", "D:\\Café"},
      {InUtf8("[a]\nx=D:\\Café\n"), TextEncoding::kGbk, "", ""},
  };
  for (const Case& c : cases) {
    const IniText text(c.bytes);
    EXPECT_EQ(text.Encoding(), c.encoding) << c.bytes;
    if (*c.key) {
      EXPECT_EQ(text.Get(kSection, c.key), c.value) << c.bytes;
    }
  }
}

// A UTF-8 file to which a GBK section was added (as an editor that writes GBK leaves it) is
// read line by line; the lines of each kind are named, and a write keeps the other bytes.
TEST(IniTextTest, MixedFileIsReadLineByLine) {
  const std::string bytes = InUtf8("[系统配置]\r\n私聊机器人=10001\r\n自定义目录=D:\\收到\r\n") +
                            "[系统配置]\r\n通知群=30003\r\n自定义目录=E:\\旧\r\n";
  IniText text(bytes);
  ASSERT_TRUE(text.IsMixed());
  EXPECT_EQ(text.Encoding(), TextEncoding::kUtf8);
  EXPECT_EQ(text.Utf8Lines(), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(text.GbkLines(), (std::vector<std::size_t>{4, 5, 6}));
  EXPECT_EQ(text.Get(kSection, "私聊机器人"), "10001");
  EXPECT_EQ(text.Get(kSection, "通知群"), "30003");
  EXPECT_EQ(text.Get(kSection, "自定义目录"), "D:\\收到");
  EXPECT_EQ(text.RepeatedKeys(kSection), (std::vector<std::string>{"自定义目录"}));

  text.Set(kSection, "通知群", "40004");
  text.Set(kSection, "群聊机器人", "10002");
  EXPECT_EQ(text.Bytes(), InUtf8("[系统配置]\r\n私聊机器人=10001\r\n自定义目录=D:\\收到\r\n"
                                 "群聊机器人=10002\r\n") +
                              "[系统配置]\r\n通知群=40004\r\n自定义目录=E:\\旧\r\n");
}

// Behind a UTF-8 byte-order mark, lines an editor added in GBK are read as GBK.
TEST(IniTextTest, GbkLinesBehindAByteOrderMarkAreReadAsGbk) {
  const std::string bytes = "\xEF\xBB\xBF" + InUtf8("[系统配置]\n自定义目录=D:\\收到\n") +
                            "通知群=30003\n私聊机器人=一\n";
  IniText text(bytes);
  ASSERT_TRUE(text.IsMixed());
  EXPECT_EQ(text.Encoding(), TextEncoding::kUtf8WithBom);
  EXPECT_EQ(text.GbkLines(), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(text.Get(kSection, "自定义目录"), "D:\\收到");
  EXPECT_EQ(text.Get(kSection, "通知群"), "30003");
  EXPECT_EQ(text.Get(kSection, "私聊机器人"), "一");
  text.Set(kSection, "自定义目录", "E:\\新");
  EXPECT_EQ(text.Bytes(), "\xEF\xBB\xBF" + InUtf8("[系统配置]\n自定义目录=E:\\新\n") +
                              "通知群=30003\n私聊机器人=一\n");
}

TEST(IniTextTest, WriteKeepsLinesAndLineBreaksAsTheyStand) {
  struct Case {
    const char* file;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      // A last line without a line break: replaced as it stands, or given one before a new line.
      {"[系统配置]\n通知群=1", "通知群", "2", "[系统配置]\n通知群=2"},
      {"[系统配置]\n通知群=1", "私聊机器人", "2", "[系统配置]\n通知群=1\n私聊机器人=2\n"},
      {"[系统配置]\r\n通知群=1\n", "私聊机器人", "2", "[系统配置]\r\n通知群=1\n私聊机器人=2\r\n"},
      {"[系统配置]\r\n", "通知群", "1", "[系统配置]\r\n通知群=1\r\n"},
      // Case and blanks of the key as written stay; the value's line break cannot add a key.
      {"[系统配置]\r\n  KEY  =  old\r\n", "key", "new", "[系统配置]\r\n  KEY  =  new\r\n"},
      {"[系统配置]\r\n", "通知群", "1\r\n私聊机器人=2", "[系统配置]\r\n通知群=1  私聊机器人=2\r\n"},
  };
  for (const Case& c : cases) {
    IniText text(c.file);
    text.Set(kSection, c.key, c.value);
    EXPECT_EQ(text.Bytes(), c.after) << c.file << " " << c.key;
  }
}

}  // namespace
}  // namespace kestrave
