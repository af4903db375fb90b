// The transfers driven through Kestrave.dll as the host drives it: records built byte for byte,
// a real settings file in the data directory the host names, every host call checked with the
// arguments the host receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "test_host.h"
#include "tests/host/desktop_folder.h"
#include "tests/host/temp_directory.h"
#include "tests/host/threads_at_once.h"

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
// A line of the plug-in's in the host's log, in the host's default colours.
HostCall LogLine(const std::string& text) {
  return {"输出日志", kKey, {text, "32768", "16777215"}};
}

HostCall NotStoredLine(const std::string& name, const std::string& reason) {
  return LogLine("未保存文件“" + name + "”：" + reason);
}
constexpr const char* kNoAddress = "框架没有给出下载地址";
constexpr const char* kNoUsableName = "文件名里没有可用作保存名的部分";
constexpr const char* kNoRoom = "保存目录的路径太长，放不下这个文件名";
constexpr const char* kCopiesExhausted = "同名文件的编号已用尽";

class TransferThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    Start();
    AnswerDownloadInformation(kAnswer);
  }

  void Start() {
    ASSERT_TRUE(host_.Load());
    host_.Initialize();
    ASSERT_EQ(host_.AppStart(), 0);
  }

  void AnswerDownloadInformation(const char* answer) {
    host_.Answer("取好友文件下载地址", answer);
    host_.Answer("取群文件下载地址", answer);
  }

  // Settings for a fresh run of the plug-in, which has handed out no save paths yet.
  void Configure(const Settings& settings) {
    host_.Unload();
    Start();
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
  const std::string onDesktop = testing::SystemDesktopFolder() + "报告.docx";
  ASSERT_EQ(onDesktop.substr(1, 2), ":\\") << onDesktop;
  const Case cases[] = {
      {"robot missing", {{"自定义目录", "D:\\files"}, {"是否开启返回文件链接", "是"}}, {}},
      {"robot empty", {{"私聊机器人", ""}, {"是否开启返回文件链接", "是"}}, {}},
      {"another robot", {{"私聊机器人", "10002"}, {"是否开启返回文件链接", "是"}}, {}},
      {"only the group robot", {{"群聊机器人", "10001"}, {"是否开启返回文件链接", "是"}}, {}},
      {"digits then letters",
       {{"私聊机器人", "10001abc"}, {"自定义目录", "D:\\files"}},
       {LogLine("设置“私聊机器人”的值“10001abc”只认出开头的 10001"), fetch,
        Download(kUrl, "D:\\files\\报告.docx")}},
      {"several robots",
       {{"私聊机器人", "10002，10001"}, {"自定义目录", "D:\\files"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"several robots, not this one", {{"私聊机器人", "10002;10003"}}, {}},
      {"full-width digits",
       {{"私聊机器人", "１０００１"}, {"自定义目录", "D:\\files"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"directory with backslash",
       {{"私聊机器人", "10001"}, {"自定义目录", "D:\\files\\"}},
       {fetch, Download(kUrl, "D:\\files\\报告.docx")}},
      {"directory empty",
       {{"私聊机器人", "10001"}, {"自定义目录", ""}},
       {fetch, Download(kUrl, onDesktop)}},
      // The profile read keeps what stands between quotes.
      {"directory blank",
       {{"私聊机器人", "10001"}, {"自定义目录", "\"  \t \""}},
       {fetch, Download(kUrl, onDesktop)}},
      {"directory missing", {{"私聊机器人", "10001"}}, {fetch, Download(kUrl, onDesktop)}},
      // What an empty box of an earlier settings window stored: no choice of the drive's root.
      {"directory a lone backslash",
       {{"私聊机器人", "10001"}, {"自定义目录", "\\"}},
       {fetch, Download(kUrl, onDesktop)}},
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
      {"listed groups and robots",
       {{"通知群", "30004、30003"}, {"群聊机器人", "10009 10001"}, {"自定义目录", "E:\\g"}},
       kGroup,
       {fetch, Download(kUrl, "E:\\g\\报告.docx")}},
      {"a listed robot in a group not listed",
       {{"通知群", "30004、30003"}, {"群聊机器人", "10009 10001"}},
       30005,
       {}},
      {"an unreadable group beside a readable one",
       {{"通知群", "第一群,30003"}, {"群聊机器人", "10001"}, {"自定义目录", "E:\\g"}},
       kGroup,
       {LogLine("设置“通知群”的值“第一群”无法识别，已忽略"), fetch,
        Download(kUrl, "E:\\g\\报告.docx")}},
      {"full-width group",
       {{"通知群", "３０００３"}, {"群聊机器人", "10001"}, {"自定义目录", "E:\\g"}},
       kGroup,
       {fetch, Download(kUrl, "E:\\g\\报告.docx")}},
      {"link off",
       {{"通知群", "30003"}, {"群聊机器人", "10001"}, {"是否开启返回文件链接", "否"}},
       kGroup,
       {fetch, Download(kUrl, testing::SystemDesktopFolder() + "报告.docx")}},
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
      {"C:evil.txt", "D:\\files\\evil.txt"},
      {"会议纪要 2026-12-01 10:30.docx", "D:\\files\\会议纪要 2026-12-01 10_30.docx"},
      {"a.txt:stream", "D:\\files\\a.txt_stream"},
  };
  Configure(kPrivateOn);
  for (const Case& c : cases) {
    const std::string text = "[file,fileId=/n,fileName=" + c.name + ",fileSize=1]";
    std::vector<HostCall> expected = {FetchFriendFile("/n", c.name)};
    expected.push_back(c.savePath ? Download(kUrl, c.savePath)
                                  : NotStoredLine(c.name, kNoUsableName));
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

// Without an address there is nothing to download and no link to send: the log says so.
TEST_F(TransferThroughDll, DownloadAddressComesFromTheHostsAnswer) {
  struct Case {
    const char* answer;
    const char* url;
  };
  const Case cases[] = {
      {"{\"url\":\"http://elsewhere\"}", ""},
      {"<html>not found</html>", ""},
      {"", ""},
      {"{\"downloadurl\":\"\"}", ""},
      {"{'downloadurl':'http://a.example/b'}", "http://a.example/b"},
      {"{downloadurl:\"http://a.example/c\"}", "http://a.example/c"},
      {"{\"downloadurl\":\"http:\\/\\/a.example\\/d?x=1\\u0026y=2\"}",
       "http://a.example/d?x=1&y=2"},
      {"{\"downloadurl\":\"http://a.example/\\u6587\\u4EF6\"}", "http://a.example/文件"},
  };
  for (const Case& c : cases) {
    Configure(kPrivateOn);
    AnswerDownloadInformation(c.answer);
    const std::string url = c.url;
    const std::vector<HostCall> expected =
        url.empty()
            ? std::vector<HostCall>{FetchFriendFile("/f-1", "报告.docx"),
                                    NotStoredLine("报告.docx", kNoAddress)}
            : std::vector<HostCall>{FetchFriendFile("/f-1", "报告.docx"),
                                    Download(url, "D:\\files\\报告.docx"), ReplyToFriend(url)};
    EXPECT_EQ(DeliverPrivate(kPrivateFile), expected) << c.answer;
  }
}

TEST(TransferWithoutAnswer, NullDownloadInformationGivesNoAddress) {
  TestHost host;
  ASSERT_TRUE(host.Load());
  host.Initialize();
  host.AppStart();
  for (const auto& [key, value] : kGroupOn) host.WriteSetting(key, value);
  host.ClearCalls();
  const auto record = GroupMessage(kRobot, kGroup, kGroupFile);
  EXPECT_EQ(host.OnGroup(record.bytes), 0);
  EXPECT_EQ(host.Calls(), (std::vector<HostCall>{FetchGroupFile("fileId=/g-7", "报告.docx"),
                                                 NotStoredLine("报告.docx", kNoAddress)}));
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
  testing::OnThreadsAtOnce(kThreads, [&](int t) {
    for (int m = 0; m < kMessagesEach; ++m) {
      const std::string id = FileIdOf(t, m);
      const std::string text = "[file,fileId=" + id + ",fileName=" + id + ".bin,fileSize=1]";
      const auto record = PrivateMessage(kFriend + t, kRobot, text.c_str());
      if (host_.OnPrivate(record.bytes) != 0) ++nonZeroResults;
    }
  });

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

// Received files in a real directory: every save path names a file of its own there.
class SavePathsThroughDll : public TransferThroughDll {
 protected:
  void SetUp() override {
    TransferThroughDll::SetUp();
    Restart();
  }

  // A fresh run of the plug-in with both transfers on and `directory` as the directory.
  void Restart(const std::string& directory) {
    Configure({{"私聊机器人", "10001"},
               {"群聊机器人", "10001"},
               {"通知群", "30003"},
               {"自定义目录", directory.c_str()}});
  }
  void Restart() { Restart(directory_); }

  static std::string FileCode(const std::string& name) {
    return "[file,fileId=/n,fileName=" + name + ",fileSize=1]";
  }
  static std::string DownloadPathIn(const std::vector<HostCall>& calls) {
    for (const HostCall& call : calls) {
      if (call.op == "置文件下载") return call.args[1];
    }
    return "(no download)";
  }
  std::string PathOfPrivate(const std::string& name) {
    return DownloadPathIn(DeliverPrivate(FileCode(name).c_str()));
  }
  std::string PathOfGroup(const std::string& name) {
    return DownloadPathIn(DeliverGroup(FileCode(name).c_str()));
  }

  testing::TempDirectory in_;
  const std::string directory_ = in_.path();
};

// Characters of a GBK path as Windows counts them.
int WideLength(const std::string& path) {
  return MultiByteToWideChar(936, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
}

// Whether Windows creates a new file at `path`.
bool CreatesNewFile(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

TEST_F(SavePathsThroughDll, CopiesOfANameGetPathsOfTheirOwn) {
  const std::string& in = directory_;
  testing::WriteFileBytes(in + "photo.jpg", "there before");
  testing::WriteFileBytes(in + "Notes.TXT", "there before");
  EXPECT_EQ(PathOfPrivate("photo.jpg"), in + "photo (2).jpg");
  // "photo (2).jpg" is handed to the host but not written yet; private and group share names.
  EXPECT_EQ(PathOfGroup("photo.jpg"), in + "photo (3).jpg");
  EXPECT_EQ(PathOfPrivate("PHOTO.JPG"), in + "PHOTO (4).JPG");
  EXPECT_EQ(PathOfGroup("sub\\notes.txt"), in + "notes (2).txt");
  EXPECT_EQ(PathOfPrivate("报告.docx"), in + "报告.docx");
  EXPECT_EQ(PathOfGroup("报告.docx"), in + "报告 (2).docx");
  EXPECT_EQ(testing::ReadFileBytes(in + "photo.jpg"), "there before");

  // The host has written "photo (2).jpg"; a new run of the plug-in still steps over it.
  testing::WriteFileBytes(in + "photo (2).jpg", "downloaded");
  Restart();
  EXPECT_EQ(PathOfPrivate("photo.jpg"), in + "photo (3).jpg");
}

// Letters of any script differ in case only as the file system sees it; other letters stay
// apart.
TEST_F(SavePathsThroughDll, NamesOfOneFileInAnyCaseGetPathsOfTheirOwn) {
  // Delivered in this order, each name and the name it is stored under.
  const std::pair<const char*, const char*> names[] = {
      {"Α.txt", "Α.txt"},       {"α.txt", "α (2).txt"}, {"Ａ.txt", "Ａ.txt"},
      {"ａ.txt", "ａ (2).txt"}, {"Жук.doc", "Жук.doc"}, {"жУК.doc", "жУК (2).doc"},
      {"A.txt", "A.txt"},       {"a.txt", "a (2).txt"}, {"ā.txt", "ā.txt"},
  };
  for (const auto& [name, stored] : names) EXPECT_EQ(PathOfPrivate(name), directory_ + stored);
}

// Each save path is one Windows creates: the test creates the file as the host's download would.
// Long names are cut to fit a deep directory, two-byte characters at the cut whole.
TEST_F(SavePathsThroughDll, PathsAreOnesWindowsCreates) {
  const std::string deep = directory_ + std::string(150, 'd') + "\\";
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  Restart(deep);
  std::string chinese;
  for (int i = 0; i < 30; ++i) chinese += "表格能报告";
  struct Case {
    std::string name;
    std::string firstEnding, secondEnding;  // of the first and the second copy's path
  };
  const Case cases[] = {
      {"\xCE\n.txt", "\\__.txt", "\\__ (2).txt"},
      {"\xCE\xFF.txt", "\\_\xFF.txt", "\\_\xFF (2).txt"},
      {"\x80\\run.bat", "\\run.bat", "\\run (2).bat"},
      {std::string(300, 'x') + ".pdf", "xxx.pdf", "xxx (2).pdf"},
      {"a" + chinese + ".docx", ".docx", " (2).docx"},
      {"ab" + chinese + ".docx", ".docx", " (2).docx"},
  };
  for (const Case& c : cases) {
    for (const std::string& ending : {c.firstEnding, c.secondEnding}) {
      const std::string path = PathOfPrivate(c.name);
      EXPECT_TRUE(path.starts_with(deep) && path.ends_with(ending)) << c.name << " -> " << path;
      EXPECT_LE(WideLength(path), 259) << path;
      EXPECT_TRUE(CreatesNewFile(path)) << path;
    }
  }
}

// Every file dropped after its address was asked for: no download, one log line naming the
// file (as the host named it) and the reason, in either transfer.
std::string Repeated(const std::string& character, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += character;
  return out;
}

// Bytes of UTF-8 of the last part of a GBK path: what a Linux file system counts under Wine.
int Utf8NameLength(const std::string& path) {
  const std::string name = path.substr(path.rfind('\\') + 1);
  std::wstring wide(name.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(936, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                          static_cast<int>(name.size()))));
  return WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                             nullptr, nullptr);
}

// Long Chinese names in a shallow directory, fine for Windows, are cut to 250 bytes of UTF-8
// before their extension; two of one start are both stored, under distinct names. Each is
// created, as a host does, under its name with ".part" added first.
TEST_F(SavePathsThroughDll, LongChineseNamesFitUnderWine) {
  struct Case {
    std::string name, saveName;
  };
  const Case cases[] = {
      {Repeated("表", 82) + ".pdf", Repeated("表", 82) + ".pdf"},  // 250 bytes
      {Repeated("格", 83) + ".pdf", Repeated("格", 79) + ".pdf"},  // 253 bytes
      {Repeated("报", 217) + ".pdf", Repeated("报", 79) + ".pdf"},
      {Repeated("报", 216) + "告.pdf", Repeated("报", 79) + " (2).pdf"},
  };
  for (const Case& c : cases) {
    const std::string path = PathOfPrivate(c.name);
    EXPECT_EQ(path, directory_ + c.saveName);
    EXPECT_LE(Utf8NameLength(path), 250) << path;
    EXPECT_TRUE(CreatesNewFile(path + ".part")) << path;
    EXPECT_TRUE(MoveFileA((path + ".part").c_str(), path.c_str())) << path;
  }
}

TEST_F(SavePathsThroughDll, EachFileNotStoredLeavesOneLogLine) {
  // Room for five characters: "a.txt" fits, "a (2).txt" does not.
  const std::string roomForFive =
      directory_ + std::string(259 - WideLength(directory_) - 6, 'd') + "\\";
  const std::string tooDeep = directory_ + std::string(240, 'e') + "\\";
  struct Case {
    const char* what;
    std::string directory;
    const char* answer;
    std::string name;
    const char* reason;
    bool storedOnce;  // the name is stored once before
  };
  const Case cases[] = {
      {"no address", directory_, "{\"url\":\"x\"}", "a.txt", kNoAddress, false},
      {"empty address", directory_, "{\"downloadurl\":\"\"}", "a.txt", kNoAddress, false},
      {"folder only", directory_, kAnswer, "目录\\", kNoUsableName, false},
      {"dots", directory_, kAnswer, "..", kNoUsableName, false},
      {"empty name", directory_, kAnswer, "", kNoUsableName, false},
      {"no room for the extension", roomForFive, kAnswer, "a.docx", kNoRoom, false},
      {"directory too long", tooDeep + std::string(30, 'f'), kAnswer, "a.txt", kNoRoom, false},
      {"no room for a copy", roomForFive, kAnswer, "a.txt", kCopiesExhausted, true},
  };
  for (const Case& c : cases) {
    for (const bool group : {false, true}) {
      Restart(c.directory);
      AnswerDownloadInformation(c.answer);
      const std::string text = FileCode(c.name);
      const auto deliver = [&] {
        return group ? DeliverGroup(text.c_str()) : DeliverPrivate(text.c_str());
      };
      if (c.storedOnce) {
        EXPECT_EQ(DownloadPathIn(deliver()), c.directory + c.name) << c.what;
      }
      const std::vector<HostCall> calls = deliver();
      ASSERT_EQ(calls.size(), 2u) << c.what;
      EXPECT_EQ(calls[1], NotStoredLine(c.name, c.reason)) << c.what << (group ? " (group)" : "");
    }
  }
}

// The runs overlap on eight threads; choosing and reserving a name is one step for each.
TEST_F(SavePathsThroughDll, EightThreadsDeliveringOneNameGetDistinctPaths) {
  constexpr int kThreads = 8;
  constexpr int kMessagesEach = 25;
  const std::string text = FileCode("合影.jpg");
  host_.ClearCalls();
  testing::OnThreadsAtOnce(kThreads, [&](int t) {
    for (int m = 0; m < kMessagesEach; ++m) {
      if (t % 2 == 0) {
        const auto record = PrivateMessage(kFriend + t, kRobot, text.c_str());
        host_.OnPrivate(record.bytes);
      } else {
        const auto record = GroupMessage(kRobot, kGroup, text.c_str());
        host_.OnGroup(record.bytes);
      }
    }
  });

  std::set<std::string> expected = {directory_ + "合影.jpg"};
  for (int n = 2; n <= kThreads * kMessagesEach; ++n) {
    expected.insert(directory_ + "合影 (" + std::to_string(n) + ").jpg");
  }
  std::set<std::string> given;
  for (const HostCall& call : host_.CallsOf("置文件下载")) given.insert(call.args[1]);
  EXPECT_EQ(host_.CallsOf("置文件下载").size(), expected.size());
  EXPECT_EQ(given, expected);
}

// 2,000 copies of one name through the DLL: every copy gets a name of its own, numbered on from
// the last. That each copy is found from the last number, not by trying every number from 2, is
// held by the book's count of forms looked at (save_name_book_test).
TEST_F(SavePathsThroughDll, TwoThousandCopiesOfOneNameEachGetANumber) {
  const std::string text = FileCode("scan.png");
  const auto record = PrivateMessage(kFriend, kRobot, text.c_str());
  host_.ClearCalls();
  for (int m = 0; m < 2000; ++m) host_.OnPrivate(record.bytes);
  std::set<std::string> given;
  for (const HostCall& call : host_.CallsOf("置文件下载")) given.insert(call.args[1]);
  EXPECT_EQ(given.size(), 2000u);
  EXPECT_TRUE(given.contains(directory_ + "scan (2000).png"));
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
