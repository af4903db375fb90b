/*
 * Checks the registration text built by PluginInfo: which characters are stripped from names, how
 * text is escaped for JSON, and how permission requests become members of the needapilist object.
 * The JSON is compared with literal text, so the order of its members counts as well as their
 * values. The permission tests share a helper that cuts the request members out of the finished
 * text.
 */
#include "plugin/plugin_info.h"

#include <gtest/gtest.h>

#include "plugin/module.h"

namespace kestrave {
namespace {

// The comma expression runs StartModule during static initialization, before gtest starts a test,
// and gives the constant a value to hold.
const bool started = (StartModule(), true);

struct TextCase {
  const char* name;
  std::string_view input, expected;
};

// "\x81\x5C" and "\x81\x7C" are two-byte characters whose second byte looks like '\' and '|'.
const TextCase kStripCases[] = {
    {"all twelve", "a/b\\c:d*e?f\"g<h>i|j'k\r\nl", "abcdefghijkl"},
    {"nothing to strip", "Kestrave 插件", "Kestrave 插件"},
    {"second bytes kept", "\x81\x5C\x81\x7C/", "\x81\x5C\x81\x7C"},
    {"tab and dot kept", "a\tb.c", "a\tb.c"},
};

TEST(PluginInfo, StripFileNameChars) {
  for (const auto& c : kStripCases) {
    std::string text(c.input);
    PluginInfo::StripFileNameChars(text);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

const TextCase kEscapeCases[] = {
    {"quote and backslash", R"(a"b\c)", R"(a\"b\\c)"},
    {"CR LF", "1\r\n2", "1\\r\\n2"},
    {"tab stays raw", "a\tb", "a\tb"},
    {"slash not escaped", "a/b", "a/b"},
    {"second byte 0x5C is no backslash",
     "\x81\x5C"
     "x",
     "\x81\x5C"
     "x"},
};

TEST(PluginInfo, EscapeJsonText) {
  for (const auto& c : kEscapeCases) {
    EXPECT_EQ(PluginInfo::EscapeJsonText(c.input), c.expected) << c.name;
  }
}

// Cuts out what stands between the braces of needapilist. The 3 drops the closing braces of
// needapilist, data and the whole object, so text ending in "needapilist":{}}} gives an empty
// string. This holds only while needapilist stays the last member of both objects.
std::string Permissions(const PluginInfo& info) {
  const std::string json = info.BuildJson();
  const std::string head = "\"needapilist\":{";
  const std::size_t at = json.find(head);
  return json.substr(at + head.size(), json.size() - at - head.size() - 3);
}

struct RequestCase {
  const char* name;
  std::int32_t index;
  std::string_view description, expected;
};

// Valid indexes run from 1 to 372; one outside adds no member. ASCII and full-width spaces are
// trimmed from both ends, and a description left empty by that drops the request. Tabs are not
// trimmed.
const RequestCase kRequestCases[] = {
    {"plain", 1, "d", R"("输出日志":{"desc":"d"})"},
    {"trimmed both sides", 2, "  　a b　 ", R"("发送好友消息":{"desc":"a b"})"},
    {"only spaces", 1, " 　 ", ""},
    {"empty", 1, "", ""},
    {"other white space stays", 1, "\tx\t", "\"输出日志\":{\"desc\":\"\tx\t\"}"},
    {"escaped", 1, "\"q\"\r\n", R"("输出日志":{"desc":"\"q\"\r\n"})"},
    {"index 0", 0, "d", ""},
    {"index 373", 373, "d", ""},
    {"last index", 372, "d", R"("上传QQ封面":{"desc":"d"})"},
};

TEST(PluginInfo, RequestPermission) {
  for (const auto& c : kRequestCases) {
    PluginInfo info;
    info.RequestPermission(c.index, c.description);
    EXPECT_EQ(Permissions(info), c.expected) << c.name;
  }
}

TEST(PluginInfo, RequestsKeepOrderAndDuplicates) {
  PluginInfo info;
  // 0 and 373 are skipped without ending the list, and the repeated 3 is written twice.
  const std::int32_t indexes[] = {0, 3, 373, 3};
  info.RequestPermissions(indexes, "x");
  EXPECT_EQ(Permissions(info), R"("发送群消息":{"desc":"x"},"发送群消息":{"desc":"x"})");
  PluginInfo all;
  all.RequestAllPermissions("y");
  const std::string p = Permissions(all);
  std::size_t members = 0;
  for (std::size_t at = p.find("{\"desc\""); at != std::string::npos;
       at = p.find("{\"desc\"", at + 1))
    ++members;
  EXPECT_EQ(members, 372u);
  EXPECT_TRUE(p.ends_with("\"上传QQ封面\":{\"desc\":\"y\"}"));
}

TEST(PluginInfo, BuildJsonMembers) {
  PluginInfo info;
  // SetName strips the caller's string in place, which is why a variable is passed and then
  // compared.
  std::string name = "Kes/tr:a*ve";
  info.SetName(name);
  EXPECT_EQ(name, "Kestrave");
  EXPECT_EQ(AppName(), "Kestrave");
  info.SetAuthor("作者\"");
  info.SetVersion("2.0");
  info.SetDescription("d");
  info.SetTicketEntry(-5);
  info.SetPluginMessageEntry(7);
  EXPECT_EQ(info.BuildJson(),
            R"({"sdkv":"5.1.7","appname":"Kestrave","author":"作者\"","appv":"2.0",)"
            R"("describe":"d","getticketaddres":-5,"getvefcodeaddres":0,"useproaddres":0,)"
            R"("banproaddres":0,"unitproaddres":0,"setproaddres":0,"friendmsaddres":0,)"
            R"("groupmsaddres":0,"ChannelFunc":0,"eventmsaddres":0,"PmDealFunc":7,)"
            R"("data":{"needapilist":{}}})");
  EXPECT_EQ(info.Clone().BuildJson(), info.BuildJson());
}

}  // namespace
}  // namespace kestrave
