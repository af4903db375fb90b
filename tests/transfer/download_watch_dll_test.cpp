// How each download handed to the host ends, and the record that survives being unwritable,
// driven through the test build of the DLL: the test plays a host that downloads at once, one
// that downloads later and one whose download fails, and moves the watch's clock on with the
// test build's export instead of waiting minutes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_host.h"
#include "tests/host/temp_directory.h"
#include "tests/transfer/record_csv.h"
#include "transfer/download_check.h"

namespace kestrave::testhost {
namespace {

using testing::Utf8;

constexpr std::int64_t kRobot = 10001, kFriend = 20002, kGroup = 30003, kMember = 40004;
using AdvanceWatch = void(__stdcall*)(std::int32_t seconds);
// The time of the last look after the hand-over.
constexpr int kWatchEnd = static_cast<int>(kWatchLimitSeconds);

class DownloadsWatched : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.Load(L"KestraveTest.dll"));
    host_.Initialize();
    advance_ = host_.ExportAs<AdvanceWatch>("KestraveTestAdvanceDownloadWatch");
    // The test's clock alone from here on: the watch's thread looks at nothing.
    if (testsClock_) advance_(0);
    host_.AnswerWith("取好友文件下载地址", [](const HostCall& c) { return Answer(c.args[1]); });
    host_.AnswerWith("取群文件下载地址", [](const HostCall& c) { return Answer(c.args[2]); });
    // A host that downloads before its call returns, when the test gives the file's bytes.
    host_.Observe([this](const HostCall& call, const HostOperationInfo&, const std::string&) {
      if (call.op == "置文件下载" && downloadAtOnce_) {
        testing::WriteFileBytes(call.args[1], *downloadAtOnce_);
      }
    });
    Start();
  }
  void TearDown() override {
    host_.Observe(nullptr);
    host_.AppUnload();
  }

  static std::string Answer(const std::string& id) {
    return "{\"downloadurl\":\"http://files.example/" + id + "\"}";
  }

  void Start() {
    DeleteFileA(host_.SettingsFile().c_str());
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"私聊机器人", "10001"},
                                     {"群聊机器人", "10001"},
                                     {"通知群", "30003"},
                                     {"记录文件", "是"},
                                     {"失败时回复", "是"}}) {
      host_.WriteSetting(key, value);
    }
    host_.WriteSetting("自定义目录", directory_.c_str());
    ASSERT_EQ(host_.AppStart(), 0);
  }

  // Delivers a file message for `name` of `size` (as the message gives it); the host writes
  // `bytes` at once when given. Returns the calls it made.
  std::vector<HostCall> Deliver(const std::string& name, const std::string& size,
                                std::optional<std::string> bytes = std::nullopt,
                                bool group = false) {
    downloadAtOnce_ = std::move(bytes);
    host_.ClearCalls();
    const std::string text =
        "[file,fileId=/" + name + ",fileName=" + name + ",fileSize=" + size + "]";
    if (group) {
      host_.OnGroup(GroupMessage(kRobot, kGroup, text.c_str(), kMember).bytes);
    } else {
      host_.OnPrivate(PrivateMessage(kFriend, kRobot, text.c_str()).bytes);
    }
    downloadAtOnce_.reset();
    return host_.Calls();
  }

  // Moves the watch's clock on; the looks that have come due are done when this returns.
  std::vector<HostCall> Advance(int seconds) {
    host_.ClearCalls();
    advance_(seconds);
    return host_.Calls();
  }

  std::vector<std::vector<std::string>> RecordRows() const {
    const std::string bytes = testing::ReadFileBytes(RecordPath());
    if (bytes.empty()) return {};
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    bool wellFormed = false;
    auto lines = testing::ParseCsv(bytes.substr(3), wellFormed);
    EXPECT_TRUE(wellFormed) << bytes;
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // The outcome recorded for `name`, or "(none)" while it has no row.
  std::string OutcomeOf(const std::string& name) const {
    for (const auto& row : RecordRows()) {
      if (row.size() == 9 && row[4] == Utf8(name)) return row[8];
    }
    return "(none)";
  }
  std::string RecordPath() const { return directory_ + "文件记录.csv"; }

  TestHost host_;
  AdvanceWatch advance_ = nullptr;
  testing::TempDirectory in_;
  const std::string directory_ = in_.path();
  std::optional<std::string> downloadAtOnce_;
  bool testsClock_ = true;
};

// The watch's thread looks at the times of the schedule, in real time.
class DownloadsWatchedByTheirThread : public DownloadsWatched {
 protected:
  DownloadsWatchedByTheirThread() { testsClock_ = false; }
};

TEST_F(DownloadsWatched, FileDownloadedAtOnceIsRecordedSavedWithItsSize) {
  const std::vector<HostCall> calls = Deliver("季度报告.pdf", "447", std::string(447, 'x'));
  EXPECT_EQ(OutcomeOf("季度报告.pdf"), Utf8("已保存：447 字节"));
  EXPECT_TRUE(ArgsOf(calls, "输出日志", 0).empty());
  EXPECT_TRUE(ArgsOf(calls, "发送好友消息", 2).empty());
  // Nothing is left to look at.
  EXPECT_EQ(Advance(kWatchEnd), std::vector<HostCall>{});
}

// The host writes at the path later. At each look the file is judged again: its size as the
// message gives it, or bytes that stopped changing; an empty placeholder (the host downloading
// under a temporary name meanwhile) is not taken for the file.
TEST_F(DownloadsWatched, FileDownloadedLaterIsRecordedWhenItIsWhole) {
  struct Step {
    const char* bytes;  // what the host has written at the path before the look, or null
    int seconds;        // how far the clock moves on to the look
    const char* outcome;
  };
  struct Case {
    const char* name;
    const char* size;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"whole.txt", "5", {{"12345", 3, "已保存：5 字节"}}},
      {"placeholder.txt",
       "5",
       {{"", 3, "(none)"}, {"", 3, "(none)"}, {"12345", 4, "已保存：5 字节"}}},
      {"no size.txt", "?", {{"1234", 3, "(none)"}, {nullptr, 3, "已保存：4 字节"}}},
      {"other size.txt", "100", {{"1234", 3, "(none)"}, {nullptr, 3, "已保存：4 字节"}}},
      {"growing.txt",
       "100",
       {{"12", 3, "(none)"}, {"1234", 3, "(none)"}, {nullptr, 4, "已保存：4 字节"}}},
      {"empty.txt", "0", {{"", 3, "已保存：0 字节"}}},
  };
  for (const Case& c : cases) {
    Deliver(c.name, c.size);
    EXPECT_EQ(OutcomeOf(c.name), "(none)") << c.name;
    for (const Step& step : c.steps) {
      if (step.bytes) testing::WriteFileBytes(directory_ + c.name, step.bytes);
      const std::vector<HostCall> calls = Advance(step.seconds);
      EXPECT_EQ(OutcomeOf(c.name), Utf8(step.outcome)) << c.name << " after " << step.seconds;
      EXPECT_TRUE(ArgsOf(calls, "输出日志", 0).empty()) << c.name;
    }
  }
}

// The watch's own thread looks without being told: a few seconds of real time.
TEST_F(DownloadsWatchedByTheirThread, WatchLooksOnItsOwnThread) {
  Deliver("later.txt", "3");
  testing::WriteFileBytes(directory_ + "later.txt", "abc");
  for (int i = 0; i < 150 && OutcomeOf("later.txt") == "(none)"; ++i) Sleep(100);
  EXPECT_EQ(OutcomeOf("later.txt"), Utf8("已保存：3 字节"));
}

// A download that fails leaves no file, or one that never becomes whole: ten minutes after the
// hand-over the file is not seen, with a log line and the receipt in its chat.
TEST_F(DownloadsWatched, FileNeverSeenIsLoggedRecordedAndAnswered) {
  const std::string missing = "交给框架下载 10 分钟后仍没有这个文件";
  Deliver("a.txt", "10");
  Deliver("b.txt", "10", std::nullopt, true);
  EXPECT_TRUE(Advance(kWatchEnd - 1).empty());
  EXPECT_EQ(OutcomeOf("a.txt"), "(none)");
  const std::vector<HostCall> calls = Advance(1);
  EXPECT_EQ(OutcomeOf("a.txt"), Utf8("未见文件：" + missing));
  EXPECT_EQ(OutcomeOf("b.txt"), Utf8("未见文件：" + missing));
  EXPECT_EQ(
      ArgsOf(calls, "输出日志", 0),
      (std::vector<std::string>{"未见文件“a.txt”：" + missing, "未见文件“b.txt”：" + missing}));
  EXPECT_EQ(ArgsOf(calls, "发送好友消息", 2),
            std::vector<std::string>{"文件未保存：“a.txt”" + missing});
  EXPECT_EQ(ArgsOf(calls, "发送群消息", 2),
            std::vector<std::string>{"文件未保存：“b.txt”" + missing});
  EXPECT_EQ(ArgsOf(calls, "发送好友消息", 1), std::vector<std::string>{"20002"});
  EXPECT_EQ(ArgsOf(calls, "发送群消息", 1), std::vector<std::string>{"30003"});

  // Bytes that change at every look until the last.
  Deliver("c.txt", "10");
  testing::WriteFileBytes(directory_ + "c.txt", "12");
  Advance(kWatchEnd - 10);
  testing::WriteFileBytes(directory_ + "c.txt", "123");
  Advance(10);
  EXPECT_EQ(OutcomeOf("c.txt"), Utf8("未见文件：交给框架下载 10 分钟后文件仍不完整（3 字节）"));
}

// Disabled while downloads are awaited: each is looked at once more; a later start watches
// anew.
TEST_F(DownloadsWatched, DownloadsAwaitedAtTheEndAreRecordedAsTheyAre) {
  Deliver("arrived.txt", "4");
  Deliver("missing.txt", "4");
  Deliver("partial.txt", "4");
  testing::WriteFileBytes(directory_ + "arrived.txt", "1234");
  testing::WriteFileBytes(directory_ + "partial.txt", "1");
  host_.ClearCalls();
  host_.AppEnd();
  EXPECT_EQ(OutcomeOf("arrived.txt"), Utf8("已保存：4 字节"));
  EXPECT_EQ(OutcomeOf("missing.txt"), Utf8("未确认：插件停用时仍没有这个文件"));
  EXPECT_EQ(OutcomeOf("partial.txt"), Utf8("未确认：插件停用时文件仍不完整（1 字节）"));
  EXPECT_TRUE(ArgsOf(host_.Calls(), "发送好友消息", 2).empty());
  EXPECT_EQ(RecordRows().size(), 3u);

  Start();
  Deliver("again.txt", "2");
  testing::WriteFileBytes(directory_ + "again.txt", "12");
  Advance(3);
  EXPECT_EQ(OutcomeOf("again.txt"), Utf8("已保存：2 字节"));
}

// The watch holds 10,000 files at the most: one more is recorded at once as handed over.
TEST_F(DownloadsWatched, FileBeyondTheWatchedOnesIsRecordedAsHandedOver) {
  const auto record = PrivateMessage(kFriend, kRobot, "[file,fileId=/w,fileName=w.txt,fileSize=1]");
  for (int i = 0; i < 10000; ++i) host_.OnPrivate(record.bytes);
  EXPECT_TRUE(RecordRows().empty());
  Deliver("one more.txt", "1");
  EXPECT_EQ(OutcomeOf("one more.txt"), Utf8("已交框架下载（等待确认的文件太多，没有查看）"));
  host_.AppEnd();
  EXPECT_EQ(RecordRows().size(), 10001u);
}

// A record a spreadsheet holds open (shared for reading only) or another program holds without
// sharing for a while (a lock or a read-only file fails the same append, but Wine run as root
// lets both through): its rows wait in memory and land in order with the first row that can be
// written, with one log line when it becomes unwritable and one when it is written again.
TEST_F(DownloadsWatched, RecordRowsWaitWhileTheRecordIsUnwritable) {
  struct Blocker {
    const char* what;
    std::function<HANDLE(const std::string& path)> block;
    std::function<void(const std::string& path, HANDLE)> unblock;
  };
  const Blocker blockers[] = {
      {"open in a spreadsheet",
       [](const std::string& path) {
         return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
       },
       [](const std::string&, HANDLE h) { CloseHandle(h); }},
      {"held without sharing",
       [](const std::string& path) {
         return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
       },
       [](const std::string&, HANDLE h) { CloseHandle(h); }},
  };
  const std::string path = RecordPath();
  int file = 0;
  // Built step by step: GCC 12 warns wrongly about "r" + std::to_string(n).
  const auto nameOf = [](int n) {
    std::string name = "r";
    name += std::to_string(n);
    return name += ".txt";
  };
  const auto next = [&] { return nameOf(++file); };
  for (const Blocker& b : blockers) {
    Deliver(next(), "1", "x");
    const std::size_t before = RecordRows().size();
    const HANDLE held = b.block(path);
    std::vector<std::string> logs;
    for (int i = 0; i < 3; ++i) {
      const auto more = ArgsOf(Deliver(next(), "1", "x"), "输出日志", 0);
      logs.insert(logs.end(), more.begin(), more.end());
    }
    EXPECT_EQ(logs, std::vector<std::string>{"文件记录写入失败：" + path +
                                             "（之后的记录先留在内存里，能写入时补上）"})
        << b.what;
    b.unblock(path, held);
    const std::string last = next();
    EXPECT_EQ(
        ArgsOf(Deliver(last, "1", "x"), "输出日志", 0),
        std::vector<std::string>{"文件记录已恢复写入：" + path + "，补上了之前没能写入的 3 行"})
        << b.what;
    const auto rows = RecordRows();
    ASSERT_EQ(rows.size(), before + 4) << b.what;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rows[before + i][4], nameOf(file - 3 + static_cast<int>(i))) << b.what;
    }
  }
}

// Still unwritable when the plug-in is disabled: one more try, then the rows lost are named.
TEST_F(DownloadsWatched, RowsStillWaitingAtTheEndAreCountedLost) {
  Deliver("first.txt", "1", "x");
  const HANDLE held = CreateFileA(RecordPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Deliver("second.txt", "1", "x");
  Deliver("third.txt", "1");
  host_.ClearCalls();
  host_.AppEnd();
  EXPECT_EQ(ArgsOf(host_.Calls(), "输出日志", 0),
            std::vector<std::string>{"文件记录有 2 行没能写入，已丢失：" + RecordPath()});
  CloseHandle(held);
  EXPECT_EQ(RecordRows().size(), 1u);
}

// A record edited by hand that ends without a line break: the next row starts a line of its own.
TEST_F(DownloadsWatched, RowAfterALastLineWithoutBreakStartsALineOfItsOwn) {
  Deliver("first.txt", "1", "x");
  std::string bytes = testing::ReadFileBytes(RecordPath());
  bytes += Utf8("\"手写的一行\"");
  testing::WriteFileBytes(RecordPath(), bytes);
  Deliver("second.txt", "1", "x");
  const auto rows = RecordRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], std::vector<std::string>{Utf8("手写的一行")});
  EXPECT_EQ(rows[2][4], "second.txt");
}

}  // namespace
}  // namespace kestrave::testhost
