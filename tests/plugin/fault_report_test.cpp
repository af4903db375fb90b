// The fault report ends the process, so each case runs in a child: this test program started
// again with a switch in its environment. The child captures the message box it shows and
// closes it; the parent checks the box and the exit code.
#include "plugin/fault_report.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "plugin/module.h"
#include "plugin/plugin_info.h"

namespace kestrave {
namespace {

constexpr char kCaseVariable[] = "KESTRAVE_FAULT_CASE";
constexpr char kOutputVariable[] = "KESTRAVE_FAULT_OUTPUT";

struct FaultCase {
  const char* name;
  const char* appName;  // null: no name registered yet
  void (*raise)();
  const char* expectedTitle;
  const char* expectedText;
};

const FaultCase kCases[] = {
    {"out of memory", "Kestrave", [] { throw std::bad_alloc(); }, "插件运行出错：Kestrave",
     "插件[Kestrave]在运行中发生了错误\r\n\r\n错误代码：1\r\n错误信息：\r\n内存不足"},
    {"empty message", "Kes/tra:ve*", [] { throw std::runtime_error(""); }, "插件运行出错：Kestrave",
     "插件[Kestrave]在运行中发生了错误\r\n\r\n错误代码：3\r\n错误信息：\r\n"},
    {"index out of range", "Kestrave", [] { (void)std::string("ab").at(5); },
     "插件运行出错：Kestrave", nullptr},
    {"before registration", nullptr, [] { throw 42; }, "运行时错误",
     "错误代码：4\r\n错误信息：\r\n未知异常"},
};

// In the child: the text and title of every message box, then the box is closed with OK.
std::string capturedFile;
HHOOK hook;

LRESULT CALLBACK CaptureBox(int code, WPARAM wParam, LPARAM lParam) {
  const HWND box = reinterpret_cast<HWND>(wParam);
  char className[16] = "";
  if (code == HCBT_ACTIVATE) GetClassNameA(box, className, sizeof className);
  if (std::string_view(className) == "#32770") {  // the message box's dialog
    char title[512] = "", text[2048] = "";
    GetWindowTextA(box, title, sizeof title);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's static text
    std::ofstream out(capturedFile, std::ios::binary);
    out << title << '\n' << text;
    out.close();
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

void RunChild(const FaultCase& c) {
  StartModule();
  if (c.appName) {
    PluginInfo info;
    std::string name = c.appName;
    info.SetName(name);
  }
  hook = SetWindowsHookExA(WH_CBT, CaptureBox, nullptr, GetCurrentThreadId());
  GuardExport([&] { c.raise(); });
  std::_Exit(0);  // not reached: the guard ends the process
}

struct ChildResult {
  DWORD exitCode = 0;
  std::string title, text;
};

ChildResult RunInChild(int index) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string output = std::string(temp) + "kestrave-fault-" + std::to_string(index);
  DeleteFileA(output.c_str());
  SetEnvironmentVariableA(kCaseVariable, std::to_string(index).c_str());
  SetEnvironmentVariableA(kOutputVariable, output.c_str());
  std::string command = std::string("\"") + self + "\" --gtest_filter=FaultReport.Child";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ChildResult r;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return r;
  // A child whose box was never closed is ended, so it does not outlive the test.
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  SetEnvironmentVariableA(kCaseVariable, nullptr);
  std::ifstream in(output, std::ios::binary);
  std::getline(in, r.title);
  std::stringstream rest;
  rest << in.rdbuf();
  r.text = rest.str();
  in.close();
  DeleteFileA(output.c_str());
  return r;
}

TEST(FaultReport, Child) {
  char value[16], output[MAX_PATH];
  if (!GetEnvironmentVariableA(kCaseVariable, value, sizeof value)) GTEST_SKIP();
  GetEnvironmentVariableA(kOutputVariable, output, sizeof output);
  capturedFile = output;
  RunChild(kCases[std::atoi(value)]);
}

TEST(FaultReport, BoxAndExitCode) {
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    const FaultCase& c = kCases[i];
    const ChildResult r = RunInChild(i);
    EXPECT_EQ(r.exitCode, 0xFFFFFFFFu) << c.name;
    EXPECT_EQ(r.title, c.expectedTitle) << c.name;
    if (c.expectedText) {
      EXPECT_EQ(r.text, c.expectedText) << c.name;
    } else {
      EXPECT_TRUE(r.text.starts_with("插件[Kestrave]在运行中发生了错误\r\n\r\n错误代码：2\r\n"))
          << c.name << ": " << r.text;
    }
  }
}

TEST(FaultReport, TextLayout) {
  EXPECT_EQ(FaultReportText("N", 7, "M"),
            "插件[N]在运行中发生了错误\r\n\r\n错误代码：7\r\n错误信息：\r\nM");
  EXPECT_EQ(FaultReportTitle("N"), "插件运行出错：N");
}

}  // namespace
}  // namespace kestrave
