// The call mechanism against functions of this test program standing in for the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "hostapi/host_api.h"

namespace kestrave {
namespace {

struct Seen {
  std::string key, text;
  std::int64_t a = 0, b = 0;
  std::int32_t c = 0, d = 0;
  double f = 0;
  bool refWasZero = false;
  int calls = 0;
} seen;

// Static storage rather than a heap block: the wrapper has to copy it and must not free it.
char hostBuffer[] = "host text";

const char* __stdcall StdLog(const char* key, const char* msg, std::int32_t fg, std::int32_t bg) {
  // Filled by position: the zeros stand for a and b, so fg lands in c and bg in d.
  seen = {key, msg, 0, 0, fg, bg};
  ++seen.calls;
  return hostBuffer;
}

// cdecl leaves its arguments on the stack for the caller to remove.
const char* __cdecl CdeclFriendUrl(const char* key, std::int64_t robot, const char* id,
                                   const char* name) {
  seen = {key, std::string(id) + "|" + name, robot};
  ++seen.calls;
  return nullptr;
}

// Takes 64-bit and floating arguments ahead of a 32-bit one, so a wrongly sized argument would
// shift those after it.
std::int64_t __stdcall StdWide(const char* key, std::int64_t a, double f, std::int32_t c) {
  seen = {key, "", a, 0, c, 0, f};
  return a * 2;
}

const char* __stdcall StdSendFriend(const char* key, std::int64_t robot, std::int64_t to,
                                    const char* msg, std::int64_t* random, std::int32_t* req) {
  seen = {key, msg, robot, to};
  // Must follow the assignment above, which resets the flag, and precede the writes below, which
  // change the values it examines.
  seen.refWasZero = random && req && *random == 0 && *req == 0;
  *random = 77;
  *req = 88;
  return "sent";
}

// Allocates four bytes, for "abc" and its terminator, on the process heap, because the receiving
// side releases the block there.
void __stdcall StdStoreText(const char* /*key*/, char** out) {
  seen.refWasZero = out && *out == nullptr;
  *out = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 4));
  std::strcpy(*out, "abc");
}

// Builds the JSON the API reads, such as {"wide":4198400}, from names and function addresses.
std::string Table(std::initializer_list<std::pair<const char*, const void*>> ops) {
  std::string t = "{";
  for (auto& [name, fn] : ops) {
    if (t.size() > 1) t += ',';
    t += std::string("\"") + name + "\":" + std::to_string(reinterpret_cast<std::uintptr_t>(fn));
  }
  return t + "}";
}

TEST(HostCall, TextResultIsCopiedAndHostBufferKept) {
  HostApi api;
  api.SetKeyAndTable("key-1", Table({{"输出日志", (const void*)&StdLog}}).c_str());
  const std::string r = api.Log("hello");
  EXPECT_EQ(r, "host text");
  EXPECT_NE(r.data(), hostBuffer);
  EXPECT_STREQ(hostBuffer, "host text");
  EXPECT_EQ(seen.key, "key-1");
  EXPECT_EQ(seen.text, "hello");
}

// An explicit 0 has to reach the host as 0 rather than be taken for a left-out colour.
TEST(HostCall, LogColourDefaults) {
  HostApi api;
  api.SetKeyAndTable("k", Table({{"输出日志", (const void*)&StdLog}}).c_str());
  api.Log("m");
  EXPECT_EQ(seen.c, 32768);
  EXPECT_EQ(seen.d, 16777215);
  api.Log("m", 0);
  EXPECT_EQ(seen.c, 0);
  EXPECT_EQ(seen.d, 16777215);
  api.Log("m", 5, 0);
  EXPECT_EQ(seen.c, 5);
  EXPECT_EQ(seen.d, 0);
}

TEST(HostCall, CdeclOperationAndNullResult) {
  HostApi api;
  api.SetKeyAndTable("k", Table({{"取好友文件下载地址", (const void*)&CdeclFriendUrl}}).c_str());
  // Many calls: a stack pointer not restored would soon crash or corrupt this frame.
  volatile int guard = 12345;
  for (int i = 0; i < 10000; ++i) {
    // 1 << 40 does not fit in 32 bits, so a lost upper half would show in seen.a. The null result
    // must arrive as an empty text.
    EXPECT_EQ(api.GetFriendFileDownloadUrl(std::int64_t{1} << 40, "id", "name.txt"), "");
  }
  EXPECT_EQ(guard, 12345);
  EXPECT_EQ(seen.a, std::int64_t{1} << 40);
  EXPECT_EQ(seen.text, "id|name.txt");
}

TEST(HostCall, WideArgumentsAndResult) {
  HostApi api;
  api.SetKeyAndTable("k", Table({{"wide", (const void*)&StdWide}}).c_str());
  const std::int64_t big = 0x123456789ABCDEFLL;
  // The inner parentheses keep the template's commas from splitting the macro's arguments.
  EXPECT_EQ((api.Call<std::int64_t, kind::I64, kind::F64, kind::I32>("wide", big, 2.5, -7)),
            big * 2);
  EXPECT_EQ(seen.a, big);
  EXPECT_EQ(seen.f, 2.5);
  EXPECT_EQ(seen.c, -7);
}

TEST(HostCall, OptionalReferencesReachHostAsZeroedTemporaries) {
  HostApi api;
  api.SetKeyAndTable("k", Table({{"发送好友消息", (const void*)&StdSendFriend},
                                 {"store", (const void*)&StdStoreText}})
                              .c_str());
  EXPECT_EQ(api.SendFriendMessage(std::int64_t{10}, std::int64_t{20}, "hi"), "sent");
  EXPECT_TRUE(seen.refWasZero);
  EXPECT_EQ(seen.a, 10);
  EXPECT_EQ(seen.b, 20);
  std::int64_t random = 0;
  std::int32_t req = 0;
  api.SendFriendMessage(std::int64_t{10}, std::int64_t{20}, std::string("hi"), &random, &req);
  EXPECT_EQ(random, 77);
  EXPECT_EQ(req, 88);
  // A text the host stores into a left-out temporary is released by the wrapper.
  api.Call<void, kind::Opt<kind::RefText>>("store");
  EXPECT_TRUE(seen.refWasZero);
  HostText mine;
  api.Call<void, kind::Opt<kind::RefText>>("store", &mine);
  EXPECT_EQ(mine.view(), "abc");
}

TEST(HostCall, NoCallWithoutAddress) {
  HostApi api;  // no table yet
  // `seen` outlives each test, so the count is cleared before checking that nothing is called.
  seen.calls = 0;
  // Nonzero starting values reveal any write to the caller's variables when no call is made.
  std::int64_t random = 5;
  std::int32_t req = 6;
  EXPECT_EQ(api.SendFriendMessage(std::int64_t{1}, std::int64_t{2}, "x", &random, &req), "");
  EXPECT_EQ(api.SetFileDownload("u", "p"), 0);
  EXPECT_EQ(random, 5);
  EXPECT_EQ(req, 6);
  // The log entry has no value, so no address may come out of it.
  api.SetKeyAndTable("k", R"({"输出日志":,"x":1})");
  EXPECT_EQ(api.Log("m"), "");
  EXPECT_EQ(seen.calls, 0);
}

// The second table is null after a successful call, so an address remembered from the first would
// still answer "host text".
TEST(HostCall, TableHandedInAgainTakesEffect) {
  HostApi api;
  api.SetKeyAndTable("k", Table({{"输出日志", (const void*)&StdLog}}).c_str());
  EXPECT_EQ(api.Log("a"), "host text");
  api.SetKeyAndTable(nullptr, nullptr);
  EXPECT_EQ(api.pluginKey(), "");
  EXPECT_EQ(api.Log("a"), "");
}

}  // namespace
}  // namespace kestrave
