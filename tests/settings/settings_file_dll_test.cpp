// The settings file as operators save it and the directory as they write it, driven through
// Kestrave.dll as the host drives it: the file's bytes written as an editor leaves them, the
// start log and the paths the host is asked to download to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.h"
#include "tests/host/desktop_folder.h"
#include "tests/host/temp_directory.h"

namespace kestrave::testhost {
namespace {

constexpr std::int64_t kRobot = 10001, kFriend = 20002, kGroup = 30003;
constexpr char kPrivateFile[] = "[file,fileId=/f-1,fileName=报告.docx,fileSize=2048]";
constexpr char kGroupFile[] = "[file,fileId=/g-7,fileName=合影.png,fileSize=2048]";

std::wstring Wide(const std::string& gbk) {
  const int units =
      MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), units);
  return wide;
}
std::string Utf8(const std::string& gbk) {
  const std::wstring wide = Wide(gbk);
  const int size = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}
std::string Utf16(const std::string& gbk) {
  const std::wstring wide = Wide(gbk);
  return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

class SettingsFileThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.Load());
    host_.Initialize();
    host_.AnswerWith("取好友文件下载地址", [](const HostCall&) { return kAnswer; });
    host_.AnswerWith("取群文件下载地址", [](const HostCall&) { return kAnswer; });
  }

  // Writes the settings file's bytes and starts the plug-in; the start's log lines.
  std::vector<std::string> Start(const std::string& bytes) {
    testing::WriteFileBytes(host_.SettingsFile(), bytes);
    host_.ClearCalls();
    EXPECT_EQ(host_.AppStart(), 0);
    return LogLines();
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const HostCall& call : host_.CallsOf("输出日志")) lines.push_back(call.args[0]);
    return lines;
  }

  // The path the host is asked to download a private and a group file to.
  std::string PrivatePath() {
    host_.ClearCalls();
    EXPECT_EQ(host_.OnPrivate(PrivateMessage(kFriend, kRobot, kPrivateFile).bytes), 0);
    return DownloadPath();
  }
  std::string GroupPath() {
    host_.ClearCalls();
    EXPECT_EQ(host_.OnGroup(GroupMessage(kRobot, kGroup, kGroupFile, 40004).bytes), 0);
    return DownloadPath();
  }
  std::string DownloadPath() const {
    const std::vector<HostCall> calls = host_.CallsOf("置文件下载");
    return calls.empty() ? "(no download)" : calls.front().args[1];
  }

  static constexpr const char* kAnswer = "{\"downloadurl\":\"http://files.example/d\"}";
  TestHost host_;
  testing::TempDirectory out_;
};

// The same settings saved in each encoding an editor offers are read alike; the start line
// names an encoding other than GBK, and reading leaves the file's bytes as they were.
TEST_F(SettingsFileThroughDll, EachEncodingIsReadAsSaved) {
  struct Case {
    std::string (*bytes)(const std::string& gbk);
    const char* named;  // in the start line, or empty
  };
  const Case cases[] = {
      {[](const std::string& t) { return t; }, ""},
      {Utf8, "；设置文件编码：UTF-8"},
      {[](const std::string& t) { return "\xEF\xBB\xBF" + Utf8(t); },
       "；设置文件编码：UTF-8（带BOM）"},
      {Utf16, "；设置文件编码：UTF-16 LE"},
  };
  for (const Case& c : cases) {
    // A folder per case: a name handed out once gets a number the next time.
    const std::string directory = out_.path() + "收到的文件\\文档" + std::to_string(&c - cases);
    const std::string text =
        "[系统配置]\r\n私聊机器人=10001\r\n群聊机器人=10001\r\n通知群=30003\r\n自定义目录=" +
        directory + "\r\n";
    const std::string bytes = c.bytes(text);
    const std::vector<std::string> logs = Start(bytes);
    ASSERT_EQ(logs.size(), 1u) << c.named;
    EXPECT_TRUE(logs[0].starts_with("文件保存目录：" + directory + "\\；")) << logs[0];
    const std::size_t named = logs[0].find("；设置文件编码：");
    EXPECT_EQ(named == std::string::npos ? "" : logs[0].substr(named), c.named) << logs[0];
    EXPECT_EQ(PrivatePath(), directory + "\\报告.docx") << c.named;
    EXPECT_EQ(GroupPath(), directory + "\\合影.png") << c.named;
    EXPECT_EQ(testing::ReadFileBytes(host_.SettingsFile()), bytes) << c.named;
  }
}

// A UTF-8 file to which an editor added lines in GBK: both kinds are read, the log names the
// file and which lines are which, and a key written again.
TEST_F(SettingsFileThroughDll, MixedFileIsReadAndNamed) {
  const std::string bytes =
      Utf8("[系统配置]\r\n私聊机器人=10001\r\n自定义目录=" + out_.path() + "中文\r\n") +
      "通知群=30003\r\n群聊机器人=10001\r\n";
  const std::vector<std::string> logs = Start(bytes + "私聊机器人=10009\r\n");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[1], "设置文件“" + host_.SettingsFile() +
                         "”混用了两种编码：第1、2、3行按UTF-8读取，第4、5、6行按GBK读取；"
                         "请在记事本里用同一种编码另存");
  EXPECT_EQ(logs[2], "设置“私聊机器人”在设置文件里写了不止一次，用的是第一次写的值“10001”");
  EXPECT_EQ(PrivatePath(), out_.path() + "中文\\报告.docx");
  EXPECT_EQ(GroupPath(), out_.path() + "中文\\合影.png");
}

// The directory as operators write it becomes a plain absolute folder; one relative to the
// data folder is said so in the start line, and the folder of the chat is made in it.
TEST_F(SettingsFileThroughDll, DirectoryAsOperatorsWriteIt) {
  ASSERT_TRUE(SetEnvironmentVariableA("KESTRAVE_TEST_OUT", out_.path().c_str()));
  const std::string data = host_.DataDirectory();
  const std::string desktop = testing::SystemDesktopFolder();
  struct Case {
    std::string setting;
    std::string folder;
    const char* note;  // after the folder in the start line
  };
  const Case cases[] = {
      {out_.path() + "正斜杠/子/孙", out_.path() + "正斜杠\\子\\孙\\", ""},
      {"%KESTRAVE_TEST_OUT%环境", out_.path() + "环境\\", ""},
      {out_.path() + "末尾. \\下一层 ", out_.path() + "末尾\\下一层\\", ""},
      {"\xA1\xA1\xA1\xA1", desktop, ""},
      {"收到/相对", data + "收到\\相对\\", "（自定义目录“收到/相对”按插件数据目录读取）"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> logs = Start(
        "[系统配置]\r\n私聊机器人=10001\r\n分目录方式=按会话\r\n自定义目录=" + c.setting + "\r\n");
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(logs[0].starts_with("文件保存目录：" + c.folder + c.note + "；")) << logs[0];
    EXPECT_EQ(PrivatePath(), c.folder + "好友20002\\报告.docx") << c.setting;
    const DWORD made = GetFileAttributesA((c.folder + "好友20002").c_str());
    EXPECT_TRUE(made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY)) << c.setting;
  }
  SetEnvironmentVariableA("KESTRAVE_TEST_OUT", nullptr);
}

// The filters as operators write them: an unreadable item costs only itself, a size its unit.
TEST_F(SettingsFileThroughDll, FiltersKeepWhatTheyCanRead) {
  const std::vector<std::string> logs =
      Start("[系统配置]\r\n私聊机器人=10001\r\n自定义目录=" + out_.path() +
            "\r\n忽略扩展名=exe, *.apk|bat\r\n最大文件大小MB=1.5 MB\r\n");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_NE(logs[0].find("最大文件大小MB：1.5；忽略扩展名：exe；"), std::string::npos) << logs[0];
  EXPECT_EQ(logs[1], "设置“忽略扩展名”的值“*.apk|bat”无法识别，已忽略");
  struct Case {
    const char* name;
    const char* size;
    bool downloaded;
  };
  const Case cases[] = {
      {"setup.EXE", "10", false}, {"big.pdf", "1572865", false}, {"small.pdf", "1572864", true}};
  for (const Case& c : cases) {
    host_.ClearCalls();
    const std::string code =
        std::string("[file,fileId=/x,fileName=") + c.name + ",fileSize=" + c.size + "]";
    EXPECT_EQ(host_.OnPrivate(PrivateMessage(kFriend, kRobot, code.c_str()).bytes), 0);
    EXPECT_EQ(DownloadPath() != "(no download)", c.downloaded) << c.name;
  }
}

// A folder that cannot be made is named in the log line.
TEST_F(SettingsFileThroughDll, FolderThatCannotBeMadeIsNamed) {
  testing::WriteFileBytes(out_.path() + "是文件", "");
  Start("[系统配置]\r\n私聊机器人=10001\r\n分目录方式=按会话\r\n自定义目录=" + out_.path() +
        "是文件\r\n");
  EXPECT_EQ(PrivatePath(), "(no download)");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"未保存文件“报告.docx”：无法创建保存文件夹“" +
                                                 out_.path() + "是文件\\好友20002\\”"});
}

}  // namespace
}  // namespace kestrave::testhost
