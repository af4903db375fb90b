// Measures what one message costs the plug-in: many messages through Kestrave.dll and the test
// host, timed as a whole. Prints microseconds per message for each kind of message.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "test_host.h"
#include "tests/host/temp_directory.h"

namespace {

using kestrave::testhost::GroupMessage;
using kestrave::testhost::PrivateMessage;
using kestrave::testhost::TestHost;

double MicrosecondsPerRun(TestHost& host, int runs, const std::function<void()>& deliver) {
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < runs; ++i) {
    deliver();
    if (i % 256 == 0) host.ClearCalls();
  }
  QueryPerformanceCounter(&stop);
  return 1e6 * static_cast<double>(stop.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart) / runs;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5000;
  TestHost host;
  if (!host.Load()) return 1;
  host.Initialize();
  host.AppStart();
  host.WriteSetting("私聊机器人", "10001");
  host.WriteSetting("群聊机器人", "10001");
  host.WriteSetting("通知群", "30003");
  host.WriteSetting("自定义目录", "D:\\files");
  host.WriteSetting("是否开启返回文件链接", "是");
  const char* answer = "{\"downloadurl\":\"http://files.example/d?id=1&name=report.docx\"}";
  host.Answer("取好友文件下载地址", answer);
  host.Answer("取群文件下载地址", answer);

  const auto privateFile =
      PrivateMessage(20002, 10001, "[file,fileId=/f-1,fileName=报告.docx,fileSize=2048]");
  const auto privateText = PrivateMessage(20002, 10001, "hello");
  const auto groupFile =
      GroupMessage(10001, 30003, "[file,fileId=/g-7,fileName=报告.docx,fileSize=2048]");
  // The three kinds of message, each timed over `runs`; returns the private file message's cost.
  const auto measureKinds = [&](const char* setting) {
    const double privateCost =
        MicrosecondsPerRun(host, runs, [&] { host.OnPrivate(privateFile.bytes); });
    std::printf("%sprivate file message: %.1f us\n", setting, privateCost);
    std::printf("%sgroup file message:   %.1f us\n", setting,
                MicrosecondsPerRun(host, runs, [&] { host.OnGroup(groupFile.bytes); }));
    std::printf("%sprivate text message: %.1f us\n", setting,
                MicrosecondsPerRun(host, runs, [&] { host.OnPrivate(privateText.bytes); }));
    return privateCost;
  };
  measureKinds("");
  // Every copy of one name gets a numbered path of its own; later copies must cost no more.
  const auto copy = PrivateMessage(20002, 10001, "[file,fileId=/c-1,fileName=scan.png,fileSize=1]");
  const auto deliverCopy = [&] { host.OnPrivate(copy.bytes); };
  std::printf("copies 1-%d of one name: %.1f us\n", runs,
              MicrosecondsPerRun(host, runs, deliverCopy));
  std::printf("copies %d-%d of one name: %.1f us\n", runs + 1, 2 * runs,
              MicrosecondsPerRun(host, runs, deliverCopy));

  // Every option beyond the five on, in a real directory: folders per chat and month made,
  // filters looked at, a line of the record appended per file. Then the five settings alone
  // in that directory.
  const kestrave::testing::TempDirectory directory;
  host.WriteSetting("自定义目录", directory.path().c_str());
  host.WriteSetting("分目录方式", "按会话按月");
  host.WriteSetting("记录文件", "是");
  host.WriteSetting("最大文件大小MB", "100");
  host.WriteSetting("忽略扩展名", "exe,apk,mp4");
  host.WriteSetting("失败时回复", "是");
  const double everyOption = measureKinds("every option on, ");
  // The test host never writes the files: their record lines wait for the watch on downloads,
  // and disabling the plug-in writes them. That part of a message's cost, per file message.
  const double endCost = MicrosecondsPerRun(host, 1, [&] { host.AppEnd(); }) / (2.0 * runs);
  std::printf("every option on, its record line written at the end: %.1f us per file message\n",
              endCost);
  std::printf("every option on, private file message with its record line: %.1f us\n",
              everyOption + endCost);
  host.AppStart();
  // The five settings alone in the same directory, for the ratio.
  for (const char* key : {"分目录方式", "记录文件", "最大文件大小MB", "忽略扩展名", "失败时回复"}) {
    host.WriteSetting(key, "");
  }
  const double fiveSettings = measureKinds("five settings in that directory, ");
  // Against this build's five settings, which read the settings file once per message; the
  // first line above is the figure to hold against an earlier build's.
  std::printf("private file message, every option on / five settings (this build): %.2f\n",
              everyOption / fiveSettings);
  host.AppUnload();
  return 0;
}
