// Opens the settings window through Kestrave.dll with example settings and keeps it open until
// a line arrives on standard input, so that scripts/screenshot-settings can capture it.
#include <cstdio>

#include "test_host.h"

using kestrave::testhost::TestHost;

int main() {
  TestHost host;
  if (!host.Load()) {
    std::printf("Kestrave.dll could not be loaded\n");
    return 1;
  }
  host.Initialize();
  const char* const example[][2] = {{"群聊机器人", "10001"},
                                    {"通知群", "123456"},
                                    {"私聊机器人", "10002"},
                                    {"自定义目录", "D:\\收到的文件"},
                                    {"是否开启返回文件链接", "是"},
                                    {"分目录方式", "按会话按月"},
                                    {"记录文件", "是"},
                                    {"最大文件大小MB", "100"},
                                    {"忽略扩展名", "exe,apk"},
                                    {"最少剩余空间MB", "一千"}};
  for (const auto& [key, value] : example) host.WriteSetting(key, value);
  host.AppStart();
  host.ControlPanel();
  std::printf("shown\n");
  std::fflush(stdout);
  char line[16];
  std::fgets(line, sizeof(line), stdin);
  host.AppUnload();
  return 0;
}
