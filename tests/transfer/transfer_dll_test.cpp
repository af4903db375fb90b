// The transfers driven through Kestrave.dll as the host drives it: records built byte for byte,
// a real settings file in the data directory the host names, every host call checked with the
// arguments the host receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "test_host.h"
#include "tests/transfer/temp_directory.h"

namespace kestrave::testhost {

void PrintTo(const HostCall& call, std::ostream* out) {
  *out << call.op << "(" << call.key;
  for (const std::string& arg : call.args) *out << ", " << arg;
  *out << ")";
}

namespace {

constexpr const char* kKey = "test-key";
constexpr std::int64_t kRobot = 10001;
constexpr std::int64_t kFriend = 20002;
constexpr std::int64_t kGroup = 30003;
constexpr const char* kUrl = "http://files.example/d?id=1";
constexpr const char* kAnswer = "{\"downloadurl\":\"http://files.example/d?id=1\"}";
constexpr const char* kPrivateFile = "[file,fileId=/f-1,fileName=报告.docx,fileSize=2048]";
constexpr const char* kGroupFile = "[file,fileId=/g-7,fileName=报告.docx,fileSize=2048]";

// The keys and values of a fresh settings file; a key not listed is missing.
using Settings = std::vector<std::pair<const char*, const char*>>;

HostCall FetchFriendFile(const std::string& id, const std::string& name) {
  return {"取好友文件下载地址", kKey, {"10001", id, name}};
}
HostCall FetchGroupFile(const std::string& id, const std::string& name) {
  return {"取群文件下载地址", kKey, {"10001", "30003", id, name}};
}
// Left-out optional arguments reach the host as 0, the empty text and a zeroed variable.
HostCall Download(const std::string& url, const std::string& path) {
  return {"置文件下载", kKey, {url, path, "0", "", "0"}};
}
HostCall ReplyToFriend(const std::string& url, std::int64_t to = kFriend) {
  return {"发送好友消息", kKey, {"10001", std::to_string(to), url, "&0", "&0"}};
}
HostCall PostToGroup(const std::string& url) {
  return {"发送群消息", kKey, {"10001", "30003", url, "0"}};
}

class TransferThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.Load());
    host_.Initialize();
    ASSERT_EQ(host_.AppStart(), 0);
    AnswerDownloadInformation(kAnswer);
  }

  void AnswerDownloadInformation(const char* answer) {
    host_.Answer("取好友文件下载地址", answer);
    host_.Answer("取群文件下载地址", answer);
  }

  void Configure(const Settings& settings) {
    DeleteFileA(host_.SettingsFile().c_str());
    for (const auto& [key, value] : settings) host_.WriteSetting(key, value);
  }

  std::vector<HostCall> DeliverPrivate(const char* text, std::int64_t robot = kRobot) {
    host_.ClearCalls();
    const auto record = PrivateMessage(kFriend, robot, text);
    EXPECT_EQ(host_.OnPrivate(record.bytes), 0);
    return host_.Calls();
  }

  std::vector<HostCall> DeliverGroup(const char* text, std::int64_t group = kGroup) {
    host_.ClearCalls();
    const auto record = GroupMessage(kRobot, group, text);
    EXPECT_EQ(host_.OnGroup(record.bytes), 0);
    return host_.Calls();
  }

  TestHost host_;
};

const Settings kPrivateOn = {
    {"私聊机器人", "10001"}, {"自定义目录", "D:\\files"}, {"是否开启返回文件链接", "是"}};
const Settings kGroupOn = {{"通知群", "30003"},
                           {"群聊机器人", "10001"},
                           {"自定义目录", "D:\\files\\"},
                           {"是否开启返回文件链接", "是"}};

TEST_F(TransferThroughDll, PrivateFileIsFetchedDownloadedAndLinkedBack) {
  Configure(kPrivateOn);
  EXPECT_EQ(DeliverPrivate(kPrivateFile),
            (std::vector<HostCall>{FetchFriendFile("/f-1", "报告.docx"),
                                   Download(kUrl, "D:\\files\\报告.docx"), ReplyToFriend(kUrl)}));
}

TEST_F(TransferThroughDll, GroupFileIsFetchedDownloadedAndPostedBack) {
  Configure(kGroupOn);
  EXPECT_EQ(DeliverGroup(kGroupFile),
            (std::vector<HostCall>{FetchGroupFile("fileId=/g-7", "报告.docx"),
                                   Download(kUrl, "D:\\files\\报告.docx"), PostToGroup(kUrl)}));
}

TEST_F(TransferThroughDll, PrivateSettingsDecideWhetherAndWhere) {
  struct Case {
    const char* what;
    Settings settings;
    std::vector<HostCall> expected;
  };
  const HostCall fetch = FetchFriendFile("/f-1", "报告.docx");
  const Case cases[] = {
      {"robot missing", {{"自定义目录", "D:\\files"}, {"是否开启返回文件链接", "是"}}, {}},
      {"robot empty", {{"私聊机器人", ""}, {"是否开启返回文件链接", "是"}}, {}},
      {"another robot", {{"私聊机器人", "10002"}, {"是否开启返回文件链接", "是"}}, {}},
      {"only the group robot", {{"群聊机器人", "10001"}, {"是否开启返回文件链接", "是"}}, {}},
      {"digits then letters",
       {{"私聊机器人", "10001abc"}, {"自定义目录", "D:\\files"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"full-width digits",
       {{"私聊机器人", "１０００１"}, {"自定义目录", "D:\\files"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"directory with backslash",
       {{"私聊机器人", "10001"}, {"自定义目录", "D:\\files\\"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"directory empty",
       {{"私聊机器人", "10001"}, {"自定义目录", ""}},
       {fetch, Download(kUrl, "\\报告.docx")}},
      {"directory missing", {{"私聊机器人", "10001"}}, {fetch, Download(kUrl, "\\报告.docx")}},
      {"link off",
       {{"私聊机器人", "10001"}, {"自定义目录", "C:\\in"}, {"是否开启返回文件链接", "否"}},
       {fetch, Download(kUrl, "C:\\in\\报告.docx")}},
      {"link other text",
       {{"私聊机器人", "10001"}, {"自定义目录", "C:\\in"}, {"是否开启返回文件链接", "是的"}},
       {fetch, Download(kUrl, "C:\\in\\报告.docx")}},
      {"link on",
       {{"私聊机器人", "10001"}, {"自定义目录", "C:\\in"}, {"是否开启返回文件链接", "是"}},
       {fetch, Download(kUrl, "C:\\in\\报告.docx"), ReplyToFriend(kUrl)}},
  };
  for (const Case& c : cases) {
    Configure(c.settings);
    const std::string before = testing::ReadFileBytes(host_.SettingsFile());
    EXPECT_EQ(DeliverPrivate(kPrivateFile), c.expected) << c.what;
    EXPECT_EQ(testing::ReadFileBytes(host_.SettingsFile()), before) << c.what;
  }
}

TEST_F(TransferThroughDll, GroupSettingsDecideWhetherAndWhere) {
  struct Case {
    const char* what;
    Settings settings;
    std::int64_t group;
    std::vector<HostCall> expected;
  };
  const HostCall fetch = FetchGroupFile("fileId=/g-7", "报告.docx");
  const Case cases[] = {
      {"another group", kGroupOn, 30004, {}},
      {"group robot empty", {{"通知群", "30003"}, {"群聊机器人", ""}}, kGroup, {}},
      {"only the private robot", {{"通知群", "30003"}, {"私聊机器人", "10001"}}, kGroup, {}},
      {"group missing", {{"群聊机器人", "10001"}}, kGroup, {}},
      {"full-width group",
       {{"通知群", "３０００３"}, {"群聊机器人", "10001"}, {"自定义目录", "E:\\g"}},
       kGroup,
       {fetch, Download(kUrl, "E:\\g\\报告.docx")}},
      {"link off",
       {{"通知群", "30003"}, {"群聊机器人", "10001"}, {"是否开启返回文件链接", "否"}},
       kGroup,
       {fetch, Download(kUrl, "\\报告.docx")}},
  };
  for (const Case& c : cases) {
    Configure(c.settings);
    EXPECT_EQ(DeliverGroup(kGroupFile, c.group), c.expected) << c.what;
  }
}

TEST_F(TransferThroughDll, OnlyFileMessagesToTheRobotAreTransferred) {
  Configure(kPrivateOn);
  const std::vector<HostCall> none;
  EXPECT_EQ(DeliverPrivate("hello"), none);
  EXPECT_EQ(DeliverPrivate("[File,fileId=/f-1,fileName=a,fileSize=1]"), none);
  EXPECT_EQ(DeliverPrivate(nullptr), none);
  EXPECT_EQ(DeliverPrivate(kPrivateFile, 10002), none);
  Configure(kGroupOn);
  EXPECT_EQ(DeliverGroup("[pic,hash=1]"), none);
  EXPECT_EQ(DeliverGroup(nullptr), none);
}

// The name goes to the host as cut; only the stored file's path uses the safe save name.
TEST_F(TransferThroughDll, FileNamesBecomeSafePathsInTheDirectory) {
  struct Case {
    std::string name;
    const char* savePath;  // null: no download
  };
  const Case cases[] = {
      {"..\\..\\run.bat", "D:\\files\\run.bat"},
      {"sub/dir/a.txt", "D:\\files\\a.txt"},
      {"C:\\Windows\\win.ini", "D:\\files\\win.ini"},
      {"dir\\", nullptr},
      {"..", nullptr},
      {"乗嘰墊億.txt", "D:\\files\\乗嘰墊億.txt"},
      {"表\\億|乗", "D:\\files\\億_乗"},
      {"a<b>|c?*\".txt", "D:\\files\\a_b__c___.txt"},
      {"report.txt. . ", "D:\\files\\report.txt"},
      {"nul.txt", "D:\\files\\_nul.txt"},
      {"COM3", "D:\\files\\_COM3"},
  };
  Configure(kPrivateOn);
  for (const Case& c : cases) {
    const std::string text = "[file,fileId=/n,fileName=" + c.name + ",fileSize=1]";
    std::vector<HostCall> expected = {FetchFriendFile("/n", c.name)};
    if (c.savePath) expected.push_back(Download(kUrl, c.savePath));
    expected.push_back(ReplyToFriend(kUrl));
    EXPECT_EQ(DeliverPrivate(text.c_str()), expected) << c.name;
  }
}

TEST_F(TransferThroughDll, NameHoldingTheSizeMarkerIsCutThere) {
  Configure(kPrivateOn);
  EXPECT_EQ(DeliverPrivate("[file,fileId=/s,fileName=a,fileSize.txt,fileSize=5]"),
            (std::vector<HostCall>{FetchFriendFile("/s", "a"), Download(kUrl, "D:\\files\\a"),
                                   ReplyToFriend(kUrl)}));
}

TEST_F(TransferThroughDll, DownloadAddressComesFromTheHostsAnswer) {
  struct Case {
    const char* answer;
    const char* url;
  };
  const Case cases[] = {
      {"{\"url\":\"http://elsewhere\"}", ""},
      {"<html>not found</html>", ""},
      {"", ""},
      {"{'downloadurl':'http://a.example/b'}", "http://a.example/b"},
      {"{downloadurl:\"http://a.example/c\"}", "http://a.example/c"},
      {"{\"downloadurl\":\"http:\\/\\/a.example\\/d?x=1\\u0026y=2\"}",
       "http://a.example/d?x=1&y=2"},
      {"{\"downloadurl\":\"http://a.example/\\u6587\\u4EF6\"}", "http://a.example/文件"},
  };
  Configure(kPrivateOn);
  for (const Case& c : cases) {
    AnswerDownloadInformation(c.answer);
    EXPECT_EQ(
        DeliverPrivate(kPrivateFile),
        (std::vector<HostCall>{FetchFriendFile("/f-1", "报告.docx"),
                               Download(c.url, "D:\\files\\报告.docx"), ReplyToFriend(c.url)}))
        << c.answer;
  }
}

TEST(TransferWithoutAnswer, NullDownloadInformationGivesAnEmptyAddress) {
  TestHost host;
  ASSERT_TRUE(host.Load());
  host.Initialize();
  host.AppStart();
  for (const auto& [key, value] : kGroupOn) host.WriteSetting(key, value);
  host.ClearCalls();
  const auto record = GroupMessage(kRobot, kGroup, kGroupFile);
  EXPECT_EQ(host.OnGroup(record.bytes), 0);
  EXPECT_EQ(host.Calls(),
            (std::vector<HostCall>{FetchGroupFile("fileId=/g-7", "报告.docx"),
                                   Download("", "D:\\files\\报告.docx"), PostToGroup("")}));
}

std::vector<HostCall> Sorted(std::vector<HostCall> calls) {
  std::sort(calls.begin(), calls.end(), [](const HostCall& a, const HostCall& b) {
    return std::tie(a.op, a.key, a.args) < std::tie(b.op, b.key, b.args);
  });
  return calls;
}

std::string FileIdOf(int thread, int message) {
  std::string id = "t";
  id += std::to_string(thread);
  id += '-';
  id += std::to_string(message);
  return id;
}

// Each thread has its own sender and files, and the host answers each file with its own
// address, so anything that crossed between runs would show as a call that was not expected.
TEST_F(TransferThroughDll, EightThreadsAtOnceEachTransferTheirOwnFiles) {
  constexpr int kThreads = 8;
  constexpr int kMessagesEach = 40;
  Configure(kPrivateOn);
  const auto urlOf = [](const std::string& id) { return "http://files.example/" + id; };
  host_.AnswerWith("取好友文件下载地址", [&](const HostCall& call) {
    return "{\"downloadurl\":\"" + urlOf(call.args[1]) + "\"}";
  });
  host_.ClearCalls();
  std::atomic<int> nonZeroResults{0};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int m = 0; m < kMessagesEach; ++m) {
        const std::string id = FileIdOf(t, m);
        const std::string text = "[file,fileId=" + id + ",fileName=" + id + ".bin,fileSize=1]";
        const auto record = PrivateMessage(kFriend + t, kRobot, text.c_str());
        if (host_.OnPrivate(record.bytes) != 0) ++nonZeroResults;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<HostCall> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int m = 0; m < kMessagesEach; ++m) {
      const std::string id = FileIdOf(t, m);
      expected.push_back(FetchFriendFile(id, id + ".bin"));
      expected.push_back(Download(urlOf(id), "D:\\files\\" + id + ".bin"));
      expected.push_back(ReplyToFriend(urlOf(id), kFriend + t));
    }
  }
  EXPECT_EQ(nonZeroResults, 0);
  EXPECT_EQ(Sorted(host_.Calls()), Sorted(expected));
}

TEST(TransferBeforeAppStart, EventsDoNothing) {
  TestHost host;
  ASSERT_TRUE(host.Load());
  host.Initialize();
  for (const auto& [key, value] : kPrivateOn) host.WriteSetting(key, value);
  host.ClearCalls();
  const auto record = PrivateMessage(kFriend, kRobot, kPrivateFile);
  EXPECT_EQ(host.OnPrivate(record.bytes), 0);
  EXPECT_EQ(host.Calls(), std::vector<HostCall>{});
}

}  // namespace
}  // namespace kestrave::testhost
