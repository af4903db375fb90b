// The options beyond the five settings, driven through the DLL as the host drives it, in a
// real directory: folders per chat and month (with the clock the test build of the DLL lets
// the test set), the record, the filters, the receipt and the log lines. The host here
// downloads before its call returns, with as many bytes as the message gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "test_host.h"
#include "tests/host/temp_directory.h"
#include "tests/host/threads_at_once.h"
#include "tests/transfer/record_csv.h"

namespace kestrave::testhost {
namespace {

using testing::ParseCsv;
using testing::Utf8;

// The same numbers return as text in the settings Start writes and in the expected folder names,
// such as 好友20002 and 群30003, so a change here must be made there too.
constexpr std::int64_t kRobot = 10001, kFriend = 20002, kGroup = 30003, kMember = 40004;

using Settings = std::vector<std::pair<const char*, std::string>>;
using SetArrivalTime = void(__stdcall*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t);

// Nothing is escaped, so a name may carry commas and quotes into the message exactly as given; the
// thread test relies on that.
std::string FileCode(const std::string& id, const std::string& name, const std::string& size) {
  return "[file,fileId=" + id + ",fileName=" + name + ",fileSize=" + size + "]";
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
  // pass the directory test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // The folder must end in a backslash, because the pattern is made by adding "*" to it. A folder
  // that cannot be searched gives an empty list, the same as an empty one.
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Keeps the last backslash. Without one, rfind gives npos, the addition wraps to 0 and the result
// is empty.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

class OptionsThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.Load(L"KestraveTest.dll"));
    host_.Initialize();
    setTime_ = host_.ExportAs<SetArrivalTime>("KestraveTestSetArrivalTime");
    SetTime(2026, 12, 31, 23, 59, 59);
    host_.AnswerWith("取好友文件下载地址", [](const HostCall& c) { return Answer(c.args[1]); });
    host_.AnswerWith("取群文件下载地址", [](const HostCall& c) { return Answer(c.args[2]); });
    // Whether the folder of each download was there when the host was asked; the download.
    host_.Observe([this](const HostCall& call, const HostOperationInfo&, const std::string&) {
      if (call.op != "置文件下载") return;
      std::lock_guard lock(mutex_);
      folderThere_[call.args[1]] = IsFolder(FolderOf(call.args[1]));
      testing::WriteFileBytes(call.args[1], std::string(downloadSize_, 'x'));
    });
  }
  // The host disables the plug-in before it unloads it, as a host does: the watch on downloads
  // ends and nothing of this test runs on.
  void TearDown() override {
    host_.Observe(nullptr);
    host_.AppUnload();
  }

  static std::string Answer(const std::string& id) {
    return "{\"downloadurl\":\"http://files.example/" + id + "\"}";
  }

  void SetTime(int y, int mo, int d, int h, int mi, int s) { setTime_(y, mo, d, h, mi, s); }

  // A fresh start with both transfers on, the directory in the temporary folder and `extra`.
  void Start(const Settings& extra) {
    // Without this, options from an earlier Start in the same test would remain in force.
    DeleteFileA(host_.SettingsFile().c_str());
    host_.WriteSetting("私聊机器人", "10001");
    host_.WriteSetting("群聊机器人", "10001");
    host_.WriteSetting("通知群", "30003");
    host_.WriteSetting("自定义目录", directory_.c_str());
    // Written last, so that an extra setting can replace one of those above, as the test with the
    // two-byte directory does.
    for (const auto& [key, value] : extra) host_.WriteSetting(key, value.c_str());
    // Cleared before the start, so that right after Start the call list holds what the plug-in did
    // while starting, which the log tests read.
    host_.ClearCalls();
    // A fatal failure leaves only this helper; the test that called Start carries on.
    ASSERT_EQ(host_.AppStart(), 0);
  }

  // The size the message gives, up to 2 MB, for the host's download.
  void TakeSize(const std::string& text) {
    const std::size_t at = text.find(",fileSize=");
    const unsigned long long size = at == std::string::npos ? 0 : std::stoull(text.substr(at + 10));
    downloadSize_ = static_cast<std::size_t>(std::min(size, 2ull << 20));
  }

  std::vector<HostCall> Private(const std::string& text, std::int64_t from = kFriend) {
    TakeSize(text);
    host_.ClearCalls();
    const auto record = PrivateMessage(from, kRobot, text.c_str());
    EXPECT_EQ(host_.OnPrivate(record.bytes), 0);
    return host_.Calls();
  }
  std::vector<HostCall> Group(const std::string& text, std::int64_t from = kMember) {
    TakeSize(text);
    host_.ClearCalls();
    const auto record = GroupMessage(kRobot, kGroup, text.c_str(), from);
    EXPECT_EQ(host_.OnGroup(record.bytes), 0);
    return host_.Calls();
  }

  static std::string DownloadPath(const std::vector<HostCall>& calls) {
    const std::vector<std::string> paths = ArgsOf(calls, "置文件下载", 1);
    return paths.empty() ? "(no download)" : paths.front();
  }

  std::vector<std::vector<std::string>> RecordLines() {
    const std::string bytes = testing::ReadFileBytes(directory_ + "文件记录.csv");
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    bool wellFormed = false;
    // Skips the three bytes of the UTF-8 mark. The minimum keeps substr from throwing when the
    // file is missing or shorter than that; the result then fails in the checks instead.
    auto lines = ParseCsv(bytes.substr(std::min<std::size_t>(3, bytes.size())), wellFormed);
    EXPECT_TRUE(wellFormed);
    // The heading is among the lines returned, so the first file is at index 1.
    for (const auto& line : lines) EXPECT_EQ(line.size(), 9u);
    return lines;
  }

  TestHost host_;
  SetArrivalTime setTime_ = nullptr;
  testing::TempDirectory in_;
  const std::string directory_ = in_.path();
  std::mutex mutex_;
  std::map<std::string, bool> folderThere_;
  std::size_t downloadSize_ = 0;
};

TEST_F(OptionsThroughDll, EachFolderRuleForPrivateAndGroupFiles) {
  struct Case {
    const char* rule;
    const char* privateFolder;
    const char* groupFolder;
  };
  const Case cases[] = {
      {"", "", ""},
      {"无", "", ""},
      {"按会话", "好友20002\\", "群30003\\"},
      {"按月", "2026-12\\", "2026-12\\"},
      {"按会话按月", "好友20002\\2026-12\\", "群30003\\2026-12\\"},
  };
  for (const Case& c : cases) {
    Start({{"分目录方式", c.rule}});
    // The directory is not emptied between cases, so the rule is made part of the name; otherwise
    // later cases would meet earlier names and get numbers.
    const std::string name = std::string("报告") + c.rule + ".docx";
    EXPECT_EQ(DownloadPath(Private(FileCode("/p", name, "10"))),
              directory_ + c.privateFolder + name)
        << c.rule;
    // Where both chats share a folder, the group's file is a second copy of the name there.
    const bool shared = std::string_view(c.privateFolder) == c.groupFolder;
    const std::string groupName = shared ? std::string("报告") + c.rule + " (2).docx" : name;
    EXPECT_EQ(DownloadPath(Group(FileCode("/g", name, "10"))),
              directory_ + c.groupFolder + groupName)
        << c.rule;
  }
  // Looks at every download of all five rules, including those straight into the directory.
  for (const auto& [path, there] : folderThere_) EXPECT_TRUE(there) << path;
}

// The folder is the month of arrival; names are numbered inside it, apart from other folders.
TEST_F(OptionsThroughDll, MonthBoundaryAndNumberedNamesInsideTheFolders) {
  Start({{"分目录方式", "按会话按月"}});
  const std::string december = directory_ + "好友20002\\2026-12\\";
  EXPECT_EQ(DownloadPath(Private(FileCode("/1", "a.txt", "1"))), december + "a.txt");
  // A name is also taken when the file was on the disk before and never came through the plug-in.
  testing::WriteFileBytes(december + "b.txt", "there before");
  EXPECT_EQ(DownloadPath(Private(FileCode("/2", "b.txt", "1"))), december + "b (2).txt");
  // Names are compared without regard to case, as Windows does, but the sender's spelling is kept
  // in the numbered name.
  EXPECT_EQ(DownloadPath(Private(FileCode("/3", "A.TXT", "1"))), december + "A (2).TXT");
  // One second after the time set in SetUp, which moves both month and year. December's a.txt does
  // not count in January's folder, so the name is free again.
  SetTime(2027, 1, 1, 0, 0, 0);
  const std::string january = directory_ + "好友20002\\2027-01\\";
  EXPECT_EQ(DownloadPath(Private(FileCode("/4", "a.txt", "1"))), january + "a.txt");
  EXPECT_EQ(DownloadPath(Private(FileCode("/5", "a.txt", "1"))), january + "a (2).txt");
  EXPECT_EQ(DownloadPath(Private(FileCode("/6", "a.txt", "1"), 20003)),
            directory_ + "好友20003\\2027-01\\a.txt");
  EXPECT_TRUE(IsFolder(december) && IsFolder(january));
}

// The second bytes of 乗 and 億 are 0x5C, a backslash: making the folders above the chat's
// folder must step over them, not cut there.
TEST_F(OptionsThroughDll, FoldersAreMadeUnderADirectoryOfTwoByteCharacters) {
  const std::string base = directory_ + "乗億\\表\\";
  Start({{"分目录方式", "按会话"}, {"自定义目录", base}});
  EXPECT_EQ(DownloadPath(Group(FileCode("/g", "a.txt", "1"))), base + "群30003\\a.txt");
  EXPECT_TRUE(IsFolder(base + "群30003\\"));
  // Exactly one entry may appear in the directory; a path cut at a 0x5C byte would leave a folder
  // with half a character in its name beside it.
  EXPECT_EQ(Listing(directory_), std::vector<std::string>{"乗億"});
  for (const auto& [path, there] : folderThere_) EXPECT_TRUE(there) << path;
}

TEST_F(OptionsThroughDll, FiltersAtBelowAndAboveTheLimitAndExtensionsWithoutCase) {
  Start({{"最大文件大小MB", "1"}, {"忽略扩展名", "exe, APK，mp4"}, {"记录文件", "是"}});
  struct Case {
    const char* name;
    const char* size;
    const char* filtered;  // the log line's reason, or null when downloaded
  };
  const Case cases[] = {
      {"below.pdf", "1048575", nullptr},
      {"at.pdf", "1048576", nullptr},
      {"above.pdf", "1048577", "大小 1048577 字节超过 1MB"},
      {"setup.EXE", "10", "扩展名 exe 在忽略列表中"},
      {"Game.Apk", "10", "扩展名 apk 在忽略列表中"},
      {"clip.mp4", "10", "扩展名 mp4 在忽略列表中"},
      {"clip.mp4.txt", "10", nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<HostCall> calls = Private(FileCode("/f", c.name, c.size));
    const std::vector<std::string> logs = ArgsOf(calls, "输出日志", 0);
    if (c.filtered) {
      EXPECT_EQ(DownloadPath(calls), "(no download)") << c.name;
      EXPECT_EQ(logs,
                std::vector<std::string>{std::string("未下载文件“") + c.name + "”：" + c.filtered});
    } else {
      EXPECT_EQ(DownloadPath(calls), directory_ + c.name);
      EXPECT_TRUE(logs.empty()) << c.name;
    }
  }
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string outcome = cases[i].filtered
                                    ? Utf8(std::string("已过滤：") + cases[i].filtered)
                                    : Utf8(std::string("已保存：") + cases[i].size + " 字节");
    EXPECT_EQ(lines[i + 1][8], outcome) << cases[i].name;
  }
}

// The free space of the start line, which the test cannot know, as "N".
std::string WithoutFreeSpace(const std::string& line) {
  const std::string marker = "剩余空间 ";
  const std::size_t at = line.find(marker);
  if (at == line.npos) return line;
  const std::size_t from = at + marker.size();
  return line.substr(0, from) + "N" + line.substr(line.find("；", from));
}

TEST_F(OptionsThroughDll, StartLogNamesTheFolderTheChatsAndTheOptions) {
  const std::string options =
      "分目录方式：按会话按月；记录文件：是；最大文件大小MB：50；忽略扩展名：exe,apk；"
      "失败时回复：是；最少剩余空间MB：不检查";
  struct Case {
    const char* what;
    Settings settings;
    std::vector<std::string> lines;  // the first with the directory's free space as "N"
  };
  const std::string made = directory_ + "新文件夹\\子\\";
  const std::string beside = directory_ + "文件.txt";
  testing::WriteFileBytes(beside, "x");
  const Case cases[] = {
      {"one group",
       {},
       {"文件保存目录：" + directory_ +
        "；文件夹：可写入，剩余空间 N；私聊机器人：10001；群聊机器人：10001；通知群：30003；" +
        options}},
      {"several groups and robots, one item unreadable",
       {{"通知群", "30003，30004、第三群"}, {"群聊机器人", "10001 10002"}},
       {"文件保存目录：" + directory_ +
            "；文件夹：可写入，剩余空间 N；私聊机器人：10001；群聊机器人：10001,10002；"
            "通知群：30003,30004；" +
            options,
        "设置“通知群”的值“第三群”无法识别，已忽略"}},
      {"no robots and no group",
       {{"通知群", ""}, {"群聊机器人", ""}, {"私聊机器人", ""}},
       {"文件保存目录：" + directory_ +
        "；文件夹：可写入，剩余空间 N；未设置私聊机器人：私聊文件不会保存；"
        "未设置群聊机器人和通知群：群文件不会保存；" +
        options}},
      {"a group without robot",
       {{"群聊机器人", "abc"}},
       {"文件保存目录：" + directory_ +
            "；文件夹：可写入，剩余空间 N；私聊机器人：10001；"
            "未设置群聊机器人：群文件不会保存；通知群：30003；" +
            options,
        "设置“群聊机器人”的值“abc”无法识别，已忽略"}},
      {"a folder that is made",
       {{"自定义目录", made}},
       {"文件保存目录：" + made +
        "；文件夹：原来不存在，已新建，可写入，剩余空间 N；私聊机器人：10001；群聊机器人：10001；"
        "通知群：30003；" +
        options}},
      {"a folder that cannot be made",
       {{"自定义目录", beside + "\\子"}},
       {"文件保存目录：" + beside + "\\子\\" +
        "；文件夹：不存在，也无法新建：文件不会保存；私聊机器人：10001；群聊机器人：10001；"
        "通知群：30003；" +
        options}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings = {{"分目录方式", "按会话按月"},
                         {"记录文件", "是"},
                         {"最大文件大小MB", "50"},
                         {"忽略扩展名", "exe,apk"},
                         {"失败时回复", "是"}};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    Start(settings);
    std::vector<std::string> logs = ArgsOf(host_.Calls(), "输出日志", 0);
    if (!logs.empty()) logs[0] = WithoutFreeSpace(logs[0]);
    EXPECT_EQ(logs, c.lines);
  }
  EXPECT_TRUE(IsFolder(made));
  // The test file is gone again.
  EXPECT_EQ(Listing(directory_), (std::vector<std::string>{"文件.txt", "新文件夹"}));
}

// A floor above the drive's free space refuses every file, logged and recorded as filtered; a
// floor below it lets them through.
TEST_F(OptionsThroughDll, FreeSpaceFloorRefusesDownloads) {
  const std::string beyondAnyDisk = "8796093022207";
  Start({{"最少剩余空间MB", beyondAnyDisk}, {"记录文件", "是"}});
  EXPECT_TRUE(ArgsOf(host_.Calls(), "输出日志", 0)[0].ends_with(
      "，已少于最少剩余空间：新文件不会下载；私聊机器人：10001；群聊机器人：10001；通知群：30003；"
      "分目录方式：无；记录文件：是；最大文件大小MB：不限；忽略扩展名：无；失败时回复：否；"
      "最少剩余空间MB：" +
      beyondAnyDisk));
  std::vector<HostCall> calls = Private(FileCode("/a", "a.txt", "10"));
  EXPECT_EQ(DownloadPath(calls), "(no download)");
  const std::vector<std::string> logs = ArgsOf(calls, "输出日志", 0);
  ASSERT_EQ(logs.size(), 1u);
  const std::string reasonEnd = "MB，下载后将少于最少剩余空间 " + beyondAnyDisk + "MB";
  EXPECT_TRUE(logs[0].starts_with("未下载文件“a.txt”：磁盘剩余空间 ")) << logs[0];
  EXPECT_TRUE(logs[0].ends_with(reasonEnd)) << logs[0];

  host_.WriteSetting("最少剩余空间MB", "1");
  calls = Private(FileCode("/b", "b.txt", "10"));
  EXPECT_EQ(DownloadPath(calls), directory_ + "b.txt");
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1][8].starts_with(Utf8("已过滤：磁盘剩余空间 "))) << lines[1][8];
  EXPECT_EQ(lines[2][8], Utf8("已保存：10 字节"));
}

// Named at the start, then ignored: the file is stored as if the setting were missing. A value
// set while the plug-in runs is named once at the next message.
TEST_F(OptionsThroughDll, UnreadableValueIsLoggedAndIgnored) {
  Start({{"最大文件大小MB", "十"}});
  const std::vector<std::string> logs = ArgsOf(host_.Calls(), "输出日志", 0);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_TRUE(
      logs[0].ends_with("最大文件大小MB：不限；忽略扩展名：无；失败时回复：否；"
                        "最少剩余空间MB：不检查"))
      << logs[0];
  EXPECT_EQ(logs[1], "设置“最大文件大小MB”的值“十”无法识别，已忽略");
  std::vector<HostCall> calls = Private(FileCode("/big", "big.iso", "99999999999"));
  EXPECT_EQ(DownloadPath(calls), directory_ + "big.iso");
  EXPECT_TRUE(ArgsOf(calls, "输出日志", 0).empty());

  host_.WriteSetting("分目录方式", "按周");
  calls = Private(FileCode("/w", "w.txt", "1"));
  EXPECT_EQ(DownloadPath(calls), directory_ + "w.txt");
  EXPECT_EQ(ArgsOf(calls, "输出日志", 0),
            std::vector<std::string>{"设置“分目录方式”的值“按周”无法识别，已忽略"});
  EXPECT_TRUE(ArgsOf(Private(FileCode("/w2", "w2.txt", "1")), "输出日志", 0).empty());
}

TEST_F(OptionsThroughDll, ReceiptInTheChatOnlyForFilesNotStored) {
  Start({{"失败时回复", "是"}, {"忽略扩展名", "exe"}});
  const std::string receipt = "文件未保存：文件名里没有可用作保存名的部分";
  // Neither ".." nor a name ending in a backslash leaves anything to save under, so both are
  // refused with the same reason.
  EXPECT_EQ(ArgsOf(Private(FileCode("/d", "..", "1")), "发送好友消息", 2),
            std::vector<std::string>{receipt});
  EXPECT_EQ(ArgsOf(Group(FileCode("/d", "目录\\", "1")), "发送群消息", 2),
            std::vector<std::string>{receipt});
  // A filtered file is left out on purpose and gets no receipt, unlike one that could not be
  // stored.
  EXPECT_TRUE(ArgsOf(Private(FileCode("/x", "a.exe", "1")), "发送好友消息", 2).empty());
  EXPECT_TRUE(ArgsOf(Private(FileCode("/s", "a.txt", "1")), "发送好友消息", 2).empty());
  // Start deletes the settings file, so the reply option is back to its default, which is off.
  Start({{"忽略扩展名", "exe"}});
  EXPECT_TRUE(ArgsOf(Private(FileCode("/d", "..", "1")), "发送好友消息", 2).empty());
}

// Who sent what: private and group lines, a name a spreadsheet would take for a formula kept
// as text, a file not stored with its reason.
TEST_F(OptionsThroughDll, RecordLinesSayWhoSentWhat) {
  Start({{"记录文件", "是"}, {"分目录方式", "按会话"}});
  Private(FileCode("/p", "季度报告.pdf", "447"));
  Group(FileCode("/g", "=cmd|' /C calc'!A0.txt", "12"));
  Private(FileCode("/n", "..", "3"));
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{Utf8("时间"), Utf8("会话"), Utf8("群号"),
                                                Utf8("发送者"), Utf8("文件名"), Utf8("保存路径"),
                                                Utf8("大小"), Utf8("下载链接"), Utf8("结果")}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{
                          "2026-12-31 23:59:59", Utf8("私聊"), "", "20002", Utf8("季度报告.pdf"),
                          Utf8(directory_ + "好友20002\\季度报告.pdf"), "447",
                          "http://files.example//p", Utf8("已保存：447 字节")}));
  EXPECT_EQ(lines[2][1], Utf8("群聊"));
  EXPECT_EQ(lines[2][2], "30003");
  EXPECT_EQ(lines[2][3], "40004");
  EXPECT_EQ(lines[2][4], "'=cmd|' /C calc'!A0.txt");
  EXPECT_EQ(lines[3][5], "");
  EXPECT_EQ(lines[3][8], Utf8("未保存：文件名里没有可用作保存名的部分"));
}

TEST_F(OptionsThroughDll, RecordThatCannotBeWrittenIsLoggedAndTheFileStillStored) {
  ASSERT_TRUE(CreateDirectoryA((directory_ + "文件记录.csv").c_str(), nullptr));
  Start({{"记录文件", "是"}});
  const std::vector<HostCall> calls = Private(FileCode("/p", "a.txt", "1"));
  EXPECT_EQ(DownloadPath(calls), directory_ + "a.txt");
  EXPECT_EQ(ArgsOf(calls, "输出日志", 0),
            std::vector<std::string>{"文件记录写入失败：" + directory_ +
                                     "文件记录.csv（之后的记录先留在内存里，能写入时补上）"});
}

// The host downloads each file at once, so every line is appended on the thread that
// delivered its message.
TEST_F(OptionsThroughDll, ThirtyTwoThreadsRecordEveryFileOnceOnALineOfItsOwn) {
  constexpr int kThreads = 32, kMessagesEach = 63;
  Start({{"记录文件", "是"}});
  // The file of "t<thread>-<m>" has m bytes, as its message says.
  host_.Observe([](const HostCall& call, const HostOperationInfo&, const std::string&) {
    if (call.op != "置文件下载") return;
    const std::string& url = call.args[0];
    testing::WriteFileBytes(call.args[1],
                            std::string(std::stoul(url.substr(url.rfind('-') + 1)), 'x'));
  });
  testing::OnThreadsAtOnce(kThreads, [&](int t) {
    for (int m = 0; m < kMessagesEach; ++m) {
      // Built step by step: GCC 12 warns wrongly about "t" + std::to_string(t).
      std::string id = "t";
      id += std::to_string(t);
      id += '-';
      id += std::to_string(m);
      const std::string text = FileCode(id, id + ",\"名\".bin", std::to_string(m));
      if (t % 2 == 0) {
        host_.OnPrivate(PrivateMessage(kFriend + t, kRobot, text.c_str()).bytes);
      } else {
        host_.OnGroup(GroupMessage(kRobot, kGroup, text.c_str(), kMember + t).bytes);
      }
    }
  });
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kMessagesEach + 1));
  std::set<std::string> names;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& name = lines[i][4];
    const std::string id = name.substr(0, name.find(','));
    EXPECT_EQ(name, id + Utf8(",\"名\".bin"));
    // A group's file identifier is what follows "[file,".
    const std::string answered = lines[i][1] == Utf8("群聊") ? "fileId=" + id : id;
    EXPECT_EQ(lines[i][7], "http://files.example/" + answered);
    EXPECT_EQ(lines[i][6], id.substr(id.find('-') + 1));
    EXPECT_EQ(lines[i][8], Utf8("已保存：" + lines[i][6] + " 字节"));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kMessagesEach));
}

}  // namespace
}  // namespace kestrave::testhost
