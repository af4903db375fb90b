// The uploads: what the host receives, and how the code it returns is completed.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media_host.h"

namespace kestrave {
namespace {

// Three bytes long, which is why every expected argument list in the table below ends in
// "bytes(3)". Those rows compare only the count; the UploadBytes test at the end compares the
// content and the address.
const std::string kBytes = "abc";

// One upload and its two visible effects. The display attributes are expected only in `completed`,
// not in `hostArgs`, so a row fails both when an attribute leaks into the host call and when it is
// missing from the returned code.
struct UploadCase {
  const char* op;
  // The operations differ in the number and types of their arguments, so each row wraps its own
  // call and one loop can run them all.
  std::function<std::string(const HostApi&)> upload;
  std::vector<std::string> hostArgs;
  std::string completed;  // the result for the host's code "[x]"
};

// The attribute text goes in as it is: "a,b]" in the third row gives "str=a,b]" followed by the
// closing bracket, hence the two brackets at the end.
const UploadCase kUploads[] = {
    {"上传好友图片",
     [](const HostApi& a) { return a.UploadFriendImage(1, 2, true, kBytes, 10, -20, true, "s"); },
     {"1", "2", "1", "bytes(3)"},
     "[x,wide=10,high=-20,cartoon=true,str=s]"},
    {"上传好友图片",
     [](const HostApi& a) { return a.UploadFriendImage(1, 2, false, kBytes); },
     {"1", "2", "0", "bytes(3)"},
     "[x,wide=0,high=0,cartoon=false,str=]"},
    {"上传群图片",
     [](const HostApi& a) { return a.UploadGroupImage(-1, 3, false, kBytes, 1, 2, false, "a,b]"); },
     {"-1", "3", "0", "bytes(3)"},
     "[x,wide=1,high=2,cartoon=false,str=a,b]]"},
    {"上传好友语音",
     [](const HostApi& a) { return a.UploadFriendVoice(1, 2, 7, "pt", kBytes, -5); },
     {"1", "2", "7", "pt", "bytes(3)"},
     "[x,time=-5]"},
    {"上传群语音",
     [](const HostApi& a) { return a.UploadGroupVoice(1, 3, 0, "", kBytes); },
     {"1", "3", "0", "", "bytes(3)"},
     "[x,time=0]"},
    // A pass-through argument left out before the bytes reaches the host as its default.
    {"上传好友图片",
     [](const HostApi& a) { return a.UploadFriendImage(1, 2, kestrave::omit, kBytes); },
     {"1", "2", "0", "bytes(3)"},
     "[x,wide=0,high=0,cartoon=false,str=]"},
    {"上传群图片",
     [](const HostApi& a) { return a.UploadGroupImage(1, 3, std::nullopt, kBytes, 5); },
     {"1", "3", "0", "bytes(3)"},
     "[x,wide=5,high=0,cartoon=false,str=]"},
    {"上传好友语音",
     [](const HostApi& a) {
       // Two left out in a row: the number becomes "0" and the text "", and both keep their places
       // before the bytes.
       return a.UploadFriendVoice(1, 2, kestrave::omit, kestrave::omit, kBytes);
     },
     {"1", "2", "0", "", "bytes(3)"},
     "[x,time=0]"},
    {"上传群语音",
     [](const HostApi& a) {
       // A filled optional counts as its value, so 4 reaches the host as "4", while the nullopt
       // beside it becomes "". The final 2 comes after the bytes and shows up only as time=2.
       return a.UploadGroupVoice(1, 3, std::optional<std::int32_t>(4), std::nullopt, kBytes, 2);
     },
     {"1", "3", "4", "", "bytes(3)"},
     "[x,time=2]"},
    {"上传群语音",
     [](const HostApi& a) {
       // An optional without a value behaves like an omitted argument and gives "0"; the text
       // given after it still arrives as "pt".
       return a.UploadGroupVoice(1, 3, std::optional<std::int32_t>(), std::string("pt"), kBytes);
     },
     {"1", "3", "0", "pt", "bytes(3)"},
     "[x,time=0]"},
    // A display attribute left out before a later one that is given counts as its default.
    {"上传好友图片",
     [](const HostApi& a) {
       // The omitted width becomes wide=0 and the nullopt flag cartoon=false, so 20 and "s" stay
       // tied to high and str instead of moving forward.
       return a.UploadFriendImage(1, 2, true, kBytes, kestrave::omit, 20, std::nullopt, "s");
     },
     {"1", "2", "1", "bytes(3)"},
     "[x,wide=0,high=20,cartoon=false,str=s]"},
    {"上传群图片",
     [](const HostApi& a) {
       // Mixes given values with an empty optional and `omit`: 4 stays the width, the two gaps
       // become high=0 and cartoon=false, and the std::string is taken as str=t.
       return a.UploadGroupImage(1, 3, false, kBytes, 4, std::optional<std::int32_t>(),
                                 kestrave::omit, std::string("t"));
     },
     {"1", "3", "0", "bytes(3)"},
     "[x,wide=4,high=0,cartoon=false,str=t]"},
    {"上传小视频",
     [](const HostApi& a) {
       return a.UploadShortVideo(1, 4, "pt", kBytes, kestrave::omit, kestrave::omit, 9);
     },
     {"1", "4", "pt", "bytes(3)"},
     "[x,wide=0,high=0,time=9]"},
    {"上传频道图片",
     [](const HostApi& a) { return a.UploadChannelImage(1, 5, 6, kBytes, std::nullopt, 2, true); },
     {"1", "5", "6", "bytes(3)"},
     "[x,wide=0,high=2,cartoon=true]"},
    {"上传好友语音",
     [](const HostApi& a) { return a.UploadFriendVoice(1, 2, 3, "pt", kBytes, kestrave::omit); },
     {"1", "2", "3", "pt", "bytes(3)"},
     "[x,time=0]"},
    {"上传小视频",
     [](const HostApi& a) { return a.UploadShortVideo(1, 4, "pt", kBytes, 640, 480, 9); },
     {"1", "4", "pt", "bytes(3)"},
     "[x,wide=640,high=480,time=9]"},
    {"上传频道图片",
     [](const HostApi& a) { return a.UploadChannelImage(1, 5, 6, kBytes, 1, 2, true); },
     {"1", "5", "6", "bytes(3)"},
     "[x,wide=1,high=2,cartoon=true]"},
    {"上传头像",
     [](const HostApi& a) { return a.UploadAvatar(1, kBytes); },
     {"1", "bytes(3)"},
     "[x]"},
};

using UploadTest = MediaHostTest;

TEST_F(UploadTest, HostReceivesTheValuesAndTheCodeGainsTheAttributes) {
  for (const UploadCase& c : kUploads) {
    // Several rows use the same operation, so the calls of earlier rows must go before
    // ArgsOfOnlyCall looks for a single one.
    host.ClearCalls();
    host.Answer(c.op, "[x]");
    // This runs the upload, so it has to come before the check of the recorded arguments below.
    EXPECT_EQ(c.upload(api), c.completed) << c.op;
    EXPECT_EQ(ArgsOfOnlyCall(c.op), c.hostArgs) << c.op;
  }
}

// The upload stays the same and only the host's answer varies. A last character ']' is replaced by
// the attributes and a new ']'; any other answer must come back unchanged, so an error text
// reaches the caller as the host wrote it.
TEST_F(UploadTest, OnlyACodeEndingInABracketIsCompleted) {
  const auto upload = [&] { return api.UploadFriendImage(1, 2, false, kBytes, 3, 4, false, "s"); };
  // Has to run before the first Answer for this operation, while the host still has no text to
  // give.
  EXPECT_EQ(upload(), "");  // the host gives a null text
  struct Case {
    std::string answer, expected;
  };
  // "\x81\x5D" is a two-byte character whose second byte is ']'.
  const Case cases[] = {
      {"", ""},
      {"error 12", "error 12"},
      {"[a]]", "[a],wide=3,high=4,cartoon=false,str=s]"},
      {"[a\x81\x5D", "[a\x81\x5D"},
      {"[a]\x81\x5D", "[a]\x81\x5D"},
      {"[a\x81\x5D]", "[a\x81\x5D,wide=3,high=4,cartoon=false,str=s]"},
      {"]", ",wide=3,high=4,cartoon=false,str=s]"},
  };
  // In "[a]]" only the last bracket is replaced, so "[a]" stays in front of the attributes. An
  // answer ending in the two-byte character stays whole, because looking at its last byte alone
  // would cut the character in half. A lone "]" shows that no opening bracket is required.
  for (const Case& c : cases) {
    host.Answer("上传好友图片", c.answer);
    EXPECT_EQ(upload(), c.expected) << c.answer;
  }
}

// The words of one call as the host's stdcall operation receives them.
struct Received {
  // Kept only to compare addresses; the content is checked through the copy in `bytes`.
  const void* data;
  std::int32_t size;
  std::string bytes;
} received;

// Called through a bare address from the table, so the calling convention and the parameter list
// must match what HostApi uses for this operation; the compiler cannot check it. A plain function
// has no test object to write to, which is why the result goes into the global `received`.
const char* __stdcall FriendImage(const char*, std::int64_t, std::int64_t, std::int32_t,
                                  const void* data, std::int32_t size) {
  // Copies the bytes during the call, while the caller's buffer is alive. Null data is recorded as
  // an empty text.
  received = {data, size, data ? std::string(static_cast<const char*>(data), size) : ""};
  return "[x]";
}

TEST(UploadBytes, GoAsTheCallersAddressAndCountAndNoBytesAsZeros) {
  HostApi api;
  // The table is a JSON object from operation name to function address in decimal. Its text is a
  // temporary that ends with this statement.
  api.SetKeyAndTable(
      "k",
      ("{\"上传好友图片\":" + std::to_string(reinterpret_cast<std::uintptr_t>(&FriendImage)) + "}")
          .c_str());
  // The zero in the middle shows that the length comes from the count and not from a terminator.
  const std::vector<std::uint8_t> picture = {1, 2, 0, 3};
  api.UploadFriendImage(1, 2, false, picture);
  // The same address means the host reads the caller's own buffer and not a copy.
  EXPECT_EQ(received.data, picture.data());
  EXPECT_EQ(received.size, 4);
  // The length is given because a plain literal would end at the zero byte, after two bytes.
  EXPECT_EQ(received.bytes, std::string("\1\2\0\3", 4));

  std::vector<std::uint8_t> none;
  none.reserve(8);  // an empty run with an address of its own
  api.UploadFriendImage(1, 2, false, none);
  // `received` held the picture until the second call overwrote it, so null and 0 can only come
  // from the empty upload.
  EXPECT_EQ(received.data, nullptr);
  EXPECT_EQ(received.size, 0);
}

}  // namespace
}  // namespace kestrave
