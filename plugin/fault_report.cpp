/*
 * Shows a fault and then ends the process. GuardExport hands an escaped exception to
 * RaiseRuntimeFault, which tries the installed handler and falls back to ShowPlainReport.
 * ReportRuntimeFault has the handler's signature and names the plug-in in its box.
 */
#include "plugin/fault_report.h"

#include <windows.h>

#include <atomic>

#include "plugin/module.h"

namespace kestrave {
namespace {

std::atomic<FaultHandler> installedHandler{nullptr};
// Zero means that no thread is reporting. It is never reset, because the process ends after the
// first report.
std::atomic<DWORD> reportingThread{0};

// The fallback report of a fault that no plug-in handler took.
void ShowPlainReport(std::int32_t code, const char* message) {
  std::string text = "错误代码：" + std::to_string(code) + "\r\n错误信息：\r\n" + message;
  MessageBoxA(nullptr, text.c_str(), "运行时错误", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void InstallFaultHandler(FaultHandler handler) { installedHandler.store(handler); }

std::string FaultReportText(std::string_view appName, std::int32_t code, std::string_view message) {
  std::string text = "插件[";
  text += appName;
  text += "]在运行中发生了错误";
  text += "\r\n\r\n错误代码：";
  text += std::to_string(code);
  text += "\r\n错误信息：\r\n";
  text += message;
  return text;
}

std::string FaultReportTitle(std::string_view appName) {
  std::string title = "插件运行出错：";
  title += appName;
  return title;
}

std::int32_t ReportRuntimeFault(std::int32_t code, const char* message) {
  const std::string_view name = AppName();
  const std::string text = FaultReportText(name, code, message ? message : "");
  const std::string title = FaultReportTitle(name);
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
  // Nonzero tells RaiseRuntimeFault that the fault was taken, so no plain report follows.
  return 1;
}

void RaiseRuntimeFault(std::int32_t code, const char* message) noexcept {
  DWORD expected = 0;
  const DWORD self = GetCurrentThreadId();
  // On failure the exchange stores the reporting thread's id in `expected`. If that is this
  // thread, the fault arose during its own report, for example in a window procedure run by the
  // message box, and control goes straight to termination.
  if (reportingThread.compare_exchange_strong(expected, self)) {
    try {
      const FaultHandler handler = installedHandler.load();
      if (!handler || handler(code, message ? message : "") == 0) {
        ShowPlainReport(code, message ? message : "");
      }
    } catch (...) {
      // A fault inside the report is not reported again.
    }
  } else if (expected != self) {
    // Another thread is showing its report; it ends the process when the box is closed.
    for (;;) Sleep(INFINITE);
  }
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
  for (;;) Sleep(INFINITE);
}

// Gives callers a non-template entry to GuardExport, with their data passed through `context`.
void GuardCall(void (*body)(void* context), void* context) noexcept {
  GuardExport([&] { body(context); });
}

}  // namespace kestrave
