// Shows the plug-in at work in the test host: it is registered and started, then a friend
// sends a file to the robot and a file is posted in the group; every call the plug-in makes
// into the host is printed. Output is GBK, as the host speaks it.
#include <cstdio>

#include "test_host.h"

using namespace kestrave::testhost;

namespace {

void PrintCalls(const TestHost& host) {
  for (const HostCall& call : host.Calls()) {
    std::printf("  -> %s(", call.op.c_str());
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      std::printf("%s%s", i ? ", " : "", call.args[i].c_str());
    }
    std::printf(")\n");
  }
}

// Delivers one event, prints what the plug-in asked of the host and tells whether it had the
// file downloaded.
template <class Deliver>
bool Show(TestHost& host, const char* what, Deliver deliver) {
  std::printf("\n%s\n", what);
  host.ClearCalls();
  deliver();
  PrintCalls(host);
  return host.CallsOf("置文件下载").size() == 1;
}

}  // namespace

int main() {
  TestHost host;
  if (!host.Load()) {
    std::printf("Kestrave.dll could not be loaded\n");
    return 1;
  }
  const std::string registration = host.Initialize();
  std::printf("初始化 returned %zu bytes: %.60s...\n", registration.size(), registration.c_str());

  const std::string folder = host.DataDirectory() + "收到的文件\\";
  host.WriteSetting("私聊机器人", "10001");
  host.WriteSetting("群聊机器人", "10001");
  host.WriteSetting("通知群", "123456");
  host.WriteSetting("自定义目录", folder.c_str());
  host.WriteSetting("是否开启返回文件链接", "是");
  host.Answer("取好友文件下载地址", R"({"downloadurl":"https://files.example/friend/a1b2"})");
  host.Answer("取群文件下载地址", R"({"downloadurl":"https://files.example/group/c3d4"})");
  host.AppStart();
  std::printf("_AppStart: settings file %s\n", host.SettingsFile().c_str());

  const auto privateRecord =
      PrivateMessage(20002, 10001, "[file,fileId=/a1b2,fileName=季度报告.pdf,fileSize=1024]");
  const bool privateSaved = Show(host, "friend 20002 sends 季度报告.pdf to robot 10001",
                                 [&] { host.OnPrivate(&privateRecord); });
  const auto groupRecord =
      GroupMessage(10001, 123456, "[file,c3d4,fileName=合影.jpg,fileSize=2048]");
  const bool groupSaved =
      Show(host, "合影.jpg is posted in group 123456", [&] { host.OnGroup(&groupRecord); });

  std::printf("\n%s\n", privateSaved && groupSaved ? "both files handed to the host's download"
                                                   : "a file was not handed to the download");
  return privateSaved && groupSaved ? 0 : 1;
}
