#include "media/tool_process.h"

#include <windows.h>

namespace kestrave::media {
namespace {

// After TerminateProcess the tool still has to close its files before they can be deleted.
constexpr DWORD kEndWaitMs = 5000;

}  // namespace

ToolRun RunTool(const std::wstring& program, std::wstring commandLine,
                const std::wstring& directory, std::uint32_t limitMs) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // No handles are inherited; a console tool gets no console window.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, directory.c_str(), &startup, &process)) {
    return {ToolRun::Outcome::kNotStarted, GetLastError()};
  }
  CloseHandle(process.hThread);
  ToolRun run{ToolRun::Outcome::kEnded, 0};
  if (WaitForSingleObject(process.hProcess, limitMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kEndWaitMs);
    run.outcome = ToolRun::Outcome::kTimedOut;
  } else {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    run.code = exitCode;
  }
  CloseHandle(process.hProcess);
  return run;
}

}  // namespace kestrave::media
