// By-reference arguments: what the host stores into a variable belongs to the caller's owned
// type and goes back to the process heap exactly once; what it stores into a left-out
// temporary is dropped after the call; a missing operation leaves the variables alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_api.h"
#include "tools/hostsim/heap_frees.h"
#include "tools/hostsim/host.h"

namespace kestrave {
namespace {

using hostsim::HeapFreeCounter;

// The caller's variable whose address is the host's stack word `index` (the key is word 0).
template <class T>
T& VariableAt(const std::uint32_t* words, int index) {
  return *reinterpret_cast<T*>(static_cast<std::uintptr_t>(words[index]));
}

HostArrayHead* NewByteBlock(std::string_view bytes) {
  return HostBytes::Copy({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
      .Release();
}

class ByReference : public ::testing::Test {
 protected:
  void SetUp() override { api.SetKeyAndTable("k", host.ApiTable().c_str()); }

  // Makes the host store `block` into the variable at word `index` of every call of `op`, as
  // the host does: a block it replaces is the host's to free.
  template <class T>
  void StoreOn(const char* op, int index, T* block) {
    host.ActOn(op, [=](const std::uint32_t* words) {
      T*& var = VariableAt<T*>(words, index);
      FreeHostMemory(var);
      var = block;
    });
  }

  hostsim::Host host;
  HostApi api;
  HeapFreeCounter frees;
};

TEST_F(ByReference, StoredTextOwnedByTheCallerAndReleasedOnce) {
  char* stored = NewHostText("图片里的字");
  const auto block = frees.Track(stored);
  StoreOn("提取图片文字", 4, stored);  // key, i64 (2 words), text, &text
  {
    HostText text;
    EXPECT_FALSE(api.ExtractImageText(1, "picture", &text));
    EXPECT_EQ(text.get(), stored);
    EXPECT_EQ(text.view(), "图片里的字");
    EXPECT_EQ(frees.FreesOf(block), 0);
  }
  EXPECT_EQ(frees.FreesOf(block), 1);
}

TEST_F(ByReference, TextStoredIntoLeftOutTemporaryDroppedOnce) {
  // 取好友能量值与QID: key, i64, i64, [&i32], [&text]
  for (bool passNull : {false, true}) {
    char* stored = NewHostText("qid");
    const auto block = frees.Track(stored);
    StoreOn("取好友能量值与QID", 6, stored);
    if (passNull)
      api.GetFriendEnergyAndQid(1, 2, nullptr, nullptr);
    else
      api.GetFriendEnergyAndQid(1, 2);
    EXPECT_EQ(frees.FreesOf(block), 1) << passNull;
  }
}

TEST_F(ByReference, ByteArrayReadByTheHostAndReplaced) {
  // 文字转语音: key, i64, text, &bytes. The host reads the caller's block and stores a new one.
  HostArrayHead* answer = NewByteBlock("voice");
  const auto answerBlock = frees.Track(answer);
  StoreOn("文字转语音", 4, answer);
  HostBytes bytes = HostBytes::Copy({reinterpret_cast<const std::uint8_t*>("abc"), 3});
  const auto given = frees.Track(bytes.get());
  api.TextToSpeech(1, "hello", &bytes);
  EXPECT_EQ(host.Calls().at(0).args.at(2), "&bytes(3)");
  EXPECT_EQ(frees.FreesOf(given), 1);  // by the host, which replaced it
  ASSERT_EQ(bytes.get(), answer);
  EXPECT_EQ(std::string(bytes.bytes().begin(), bytes.bytes().end()), "voice");
  EXPECT_EQ(bytes.get()->dimensions, 1);
  bytes.Reset();
  EXPECT_EQ(frees.FreesOf(answerBlock), 1);
}

TEST_F(ByReference, ArrayBlockAndOmittedOptionalBeforeRequired) {
  // 创建群聊: key, i64, &i64[], [i64], &i64 (word 6). The optional i64 is left out with omit.
  host.ActOn("创建群聊",
             [](const std::uint32_t* words) { VariableAt<std::int64_t>(words, 6) = 42; });
  HostI64Array friends = HostI64Array::Copy(std::vector<std::int64_t>{10, 20, 30});
  std::int64_t group = 0;
  api.CreateGroupChat(1, &friends, omit, &group);
  const hostsim::HostCall call = host.Calls().at(0);
  EXPECT_EQ(call.args, (std::vector<std::string>{"1", "&[10,20,30]", "0", "&0"}));
  EXPECT_EQ(group, 42);
  ASSERT_EQ(friends.size(), 3);
  EXPECT_EQ(friends[2], 30);
}

TEST_F(ByReference, RecordsHeldByOnePointerWord) {
  struct Record {
    std::int64_t account;
  };
  auto* list = static_cast<Record*>(NewHostBlock(sizeof(Record)));
  list->account = 7;
  StoreOn("取好友列表", 3, static_cast<void*>(list));  // key, i64, &FriendInfo[]
  const auto listBlock = frees.Track(list);
  auto* info = NewHostBlock(16);
  const auto infoBlock = frees.Track(info);
  StoreOn("查询好友信息", 5, info);  // key, i64, i64, &FriendInfo
  {
    HostRecordArray<record::FriendInfo> friends;
    HostRecord<record::FriendInfo> one;
    api.GetFriendList(1, &friends);
    api.QueryFriendInfo(1, 2, &one);
    EXPECT_EQ(static_cast<Record*>(friends.get())->account, 7);
    EXPECT_EQ(one.get(), info);
  }
  EXPECT_EQ(frees.FreesOf(listBlock), 1);
  EXPECT_EQ(frees.FreesOf(infoBlock), 1);
}

TEST_F(ByReference, DirectMessageChannelIdsReadFromTexts) {
  // 取私信频道Id: key, i64 x3, &text, &text; the caller's variables are numbers.
  struct Case {
    const char* first;
    const char* second;
    std::int64_t expectFirst, expectSecond;
  } const kCases[] = {
      {"123456789012", "-5", 123456789012, -5},
      {"abc", nullptr, 0, 0},  // no number, and a text left unset
      {" 77 rest", "", 77, 0},
  };
  for (const Case& c : kCases) {
    char* first = NewHostText(c.first);
    char* second = c.second ? NewHostText(c.second) : nullptr;
    const auto firstBlock = frees.Track(first), secondBlock = frees.Track(second);
    host.ActOn("取私信频道Id", [=](const std::uint32_t* words) {
      EXPECT_EQ(VariableAt<char*>(words, 7), nullptr);  // empty texts of the wrapper's
      EXPECT_EQ(VariableAt<char*>(words, 8), nullptr);
      VariableAt<char*>(words, 7) = first;
      VariableAt<char*>(words, 8) = second;
    });
    std::int64_t guild = 99, channel = 99;
    api.GetDirectMessageChannelId(1, 2, 3, &guild, &channel);
    EXPECT_EQ(guild, c.expectFirst) << c.first;
    EXPECT_EQ(channel, c.expectSecond) << c.first;
    EXPECT_EQ(frees.FreesOf(firstBlock), 1) << c.first;
    if (second) {
      EXPECT_EQ(frees.FreesOf(secondBlock), 1) << c.first;
    }
  }
}

TEST_F(ByReference, QrCodeComesBackInTheCallersVariable) {
  // The host sees a temporary holding an empty block, never the caller's variable.
  HostArrayHead* code = NewByteBlock("qr");
  const auto codeBlock = frees.Track(code);
  StoreOn("QQ列表_二维码登录_拉取二维码", 3, code);  // key, i64, &bytes
  HostBytes bytes = HostBytes::Copy({reinterpret_cast<const std::uint8_t*>("old"), 3});
  const auto old = frees.Track(bytes.get());
  api.FetchLoginQrCode(1, &bytes);
  EXPECT_EQ(host.Calls().at(0).args.at(1), "&bytes(0)");
  EXPECT_EQ(frees.FreesOf(old), 1);
  EXPECT_EQ(std::string(bytes.bytes().begin(), bytes.bytes().end()), "qr");
  bytes.Reset();
  EXPECT_EQ(frees.FreesOf(codeBlock), 1);
}

TEST_F(ByReference, MissingOperationMakesNoCallAndLeavesVariables) {
  HostApi missing;  // no table
  std::int64_t random = 5;
  std::int32_t request = 6;
  HostText text(NewHostText("kept"));
  HostRecordArray<record::FriendInfo> friends(NewHostBlock(8));
  void* friendsBlock = friends.get();
  EXPECT_EQ(missing.SendFriendMessage(1, 2, "m", &random, &request), "");
  EXPECT_FALSE(missing.ExtractImageText(1, "p", &text));
  EXPECT_EQ(missing.GetFriendList(1, &friends), 0);
  EXPECT_EQ(random, 5);
  EXPECT_EQ(request, 6);
  EXPECT_EQ(text.view(), "kept");
  EXPECT_EQ(friends.get(), friendsBlock);
  // These two set their variables before looking the operation up.
  std::int64_t guild = 9, channel = 9;
  EXPECT_FALSE(missing.GetDirectMessageChannelId(1, 2, 3, &guild, &channel));
  EXPECT_EQ(guild, 0);
  EXPECT_EQ(channel, 0);
  HostBytes qr = HostBytes::Copy({reinterpret_cast<const std::uint8_t*>("old"), 3});
  const auto old = frees.Track(qr.get());
  EXPECT_EQ(missing.FetchLoginQrCode(1, &qr), "");
  EXPECT_TRUE(qr.bytes().empty());
  EXPECT_EQ(frees.FreesOf(old), 1);
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kestrave
