// The rich-message builders: the profile document, the sign-in form and the card code.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "media_host.h"

namespace kestrave {
namespace {

using BuilderTest = MediaHostTest;
using std::nullopt;

// Checks the strings that the facade hands to the host when it builds a profile document or a
// sign-in form, and how it edits the card code that the host returns. Each test first sets the
// host's answer where the result matters, then calls the facade and compares the recorded
// arguments or the returned text. The profile cases are a table of callables, so one loop can run
// calls with different sets of arguments. Recorded calls pile up within a test until they are
// cleared, so the order of calls decides what the first and last record mean.
struct ProfileCase {
  const char* name;
  // May call the facade more than once; only the document of its last call is compared.
  std::function<bool(const HostApi&)> edit;
  std::string document;
};

const ProfileCase kProfiles[] = {
    {"nothing given", [](const HostApi& a) { return a.EditProfile(7); }, R"({"info":{}})"},
    {"nickname and gender", [](const HostApi& a) { return a.EditProfile(7, "n", 2); },
     R"({"info":{"昵称":"n","性别":"2"}})"},
    {"gender 0", [](const HostApi& a) { return a.EditProfile(7, nullopt, 0); },
     R"({"info":{"性别":"1"}})"},
    {"gender 3", [](const HostApi& a) { return a.EditProfile(7, nullopt, 3); },
     R"({"info":{"性别":"1"}})"},
    {"gender -1", [](const HostApi& a) { return a.EditProfile(7, nullopt, -1); },
     R"({"info":{"性别":"1"}})"},
    {"occupation 14 and 15",
     [](const HostApi& a) {
       // The call with 15 runs only if the one with 14 succeeded, and it is the one compared: 15
       // falls back to "1", while 14 is kept, as the case with every field shows.
       return a.EditProfile(7, nullopt, nullopt, nullopt, 14) &&
              a.EditProfile(7, nullopt, nullopt, nullopt, 15);
     },
     R"({"info":{"职业":"1"}})"},
    {"occupation 0",
     [](const HostApi& a) { return a.EditProfile(7, nullopt, nullopt, nullopt, 0); },
     R"({"info":{"职业":"1"}})"},
    {"empty text still sent",
     [](const HostApi& a) { return a.EditProfile(7, nullopt, nullopt, nullopt, nullopt, ""); },
     R"({"info":{"公司":""}})"},
    // A field left out before a later one that is given is not sent; omit, nullopt and an
    // empty std::optional all leave it out.
    {"omit before given fields",
     [](const HostApi& a) {
       return a.EditProfile(7, kestrave::omit, 2, std::optional<std::string>(), kestrave::omit,
                            "c");
     },
     R"({"info":{"性别":"2","公司":"c"}})"},
    {"every field in order",
     [](const HostApi& a) {
       return a.EditProfile(7, "n", 1, "2000-01-02", 14, "c", "l", "h", "e@x", "s");
     },
     R"({"info":{"昵称":"n","性别":"1","生日":"2000-01-02","职业":"14","公司":"c",)"
     R"("所在地":"l","家乡":"h","邮箱":"e@x","个人说明":"s"}})"},
};

TEST_F(BuilderTest, ProfileDocumentHoldsTheGivenFieldsAsStrings) {
  host.Answer("修改资料", "1");
  for (const ProfileCase& c : kProfiles) {
    // Without this, a case that made no call would be compared with the record of the case before
    // it.
    host.ClearCalls();
    EXPECT_TRUE(c.edit(api)) << c.name;
    const auto calls = host.CallsOf("修改资料");
    ASSERT_FALSE(calls.empty()) << c.name;
    EXPECT_EQ(calls.back().args, (std::vector<std::string>{"7", c.document})) << c.name;
  }
  // The result follows the host's answer: "1" gave true above, "0" gives false.
  host.Answer("修改资料", "0");
  EXPECT_FALSE(api.EditProfile(7));
}

// "\x81\x5C" is a two-byte character whose second byte is '\'. The library reads a lone \n as
// \r\n, so the text has its line break as \r\n.
TEST_F(BuilderTest, ProfileTextsAreEscapedAndReadBack) {
  const std::string nickname =
      "q\"b\\s\b\f\r\n\t\x01\x1f/\x7f"
      "\x81\x5C语";
  api.EditProfile(7, nickname);
  const std::string sent = ArgsOfOnlyCall("修改资料").at(1);
  EXPECT_EQ(sent,
            "{\"info\":{\"昵称\":\"q\\\"b\\\\s\\b\\f\\r\\n\\t\\u0001\\u001f/\x7f"
            "\x81\x5C语\"}}");
  json::JsonObject document;
  ASSERT_TRUE(document.ParseA(sent));
  EXPECT_EQ(document.GetTextA("info.昵称"), nickname);
}

TEST_F(BuilderTest, SignInSendsTheDefaultFormOnlyForAnEmptyText) {
  const std::string defaultForm =
      "template_data=&gallery_info=%7B%22category_id%22%3A9%2C%22page%22%3A0%2C%22pic_id%22%3A124"
      "%7D&template_id=%7B%7D&client=2&lgt=0&lat=0&poi=&pic_id=&text=%E5%AD%A6%E4%B9%A0%E6%89%93"
      "%E5%8D%A1";
  ASSERT_EQ(defaultForm.size(), 188u);
  host.Answer("群聊签到", "1");
  EXPECT_TRUE(api.GroupSignIn(1, 2));
  api.GroupSignIn(1, 2, "");
  api.GroupSignIn(1, 2, "a=b");
  api.GroupSignIn(1, 2, kestrave::omit);
  const auto calls = host.CallsOf("群聊签到");
  // Stops the test here on a wrong count, since the indexing below needs all four records.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"1", "2", defaultForm}));
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"1", "2", defaultForm}));
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"1", "2", "a=b"}));
  EXPECT_EQ(calls[3].args, (std::vector<std::string>{"1", "2", defaultForm}));
}

TEST_F(BuilderTest, CardCodeGainsForceSendBeforeItsFirstVal) {
  struct Case {
    std::string answer;
    bool force;
    std::string expected;
  };
  // The insertion needs a lowercase "val=" and the closing bracket; otherwise the answer comes
  // back as it was. In the first row only val=1 gets the prefix, and val=3 stays alone.
  const Case cases[] = {
      {"[card,val=1,x=2,val=3]", true, "[card,force_send=true,val=1,x=2,val=3]"},
      {"[card,val=1]", false, "[card,force_send=false,val=1]"},
      {"[card,val=1", true, "[card,val=1"},
      {"[card,value=1]", true, "[card,value=1]"},
      {"[card,VAL=1]", true, "[card,VAL=1]"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    host.Answer("构造卡片消息文本代码", c.answer);
    EXPECT_EQ(api.BuildCardMessageCode("card", 5, c.force), c.expected) << c.answer;
  }
  host.Answer("构造卡片消息文本代码", "[c,val=1]");
  EXPECT_EQ(api.BuildCardMessageCode("card"), "[c,force_send=false,val=1]");
  // The force-send flag is absent from the host's arguments: it only shapes the returned text. A
  // number left out is sent as "0".
  EXPECT_EQ(host.CallsOf("构造卡片消息文本代码").back().args,
            (std::vector<std::string>{"card", "0"}));
  // Nothing was cleared since the loop, so the first record is still that of the first row, which
  // passed 5.
  EXPECT_EQ(host.CallsOf("构造卡片消息文本代码").front().args,
            (std::vector<std::string>{"card", "5"}));
  // The pass-through number left out before a force-send that is given.
  EXPECT_EQ(api.BuildCardMessageCode("card", kestrave::omit, true), "[c,force_send=true,val=1]");
  EXPECT_EQ(host.CallsOf("构造卡片消息文本代码").back().args,
            (std::vector<std::string>{"card", "0"}));
}

}  // namespace
}  // namespace kestrave
