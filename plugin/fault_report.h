// Reporting of run-time faults: every export runs its body through GuardExport, which turns
// an exception that would escape into the host (std::bad_alloc included) into a report in a
// message box; the host process then ends with exit code -1.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrave {

enum FaultCode : std::int32_t {
  kFaultOutOfMemory = 1,
  kFaultOutOfRange = 2,
  kFaultException = 3,
  kFaultUnknown = 4,
};

using FaultHandler = std::int32_t (*)(std::int32_t code, const char* message);

// Makes `handler` the one that receives every fault from now on.
void InstallFaultHandler(FaultHandler handler);

// The plug-in's report: a message box naming the plug-in, the code and the message; returns 1.
std::int32_t ReportRuntimeFault(std::int32_t code, const char* message);

// The report's text and title for the plug-in named `appName`.
std::string FaultReportText(std::string_view appName, std::int32_t code, std::string_view message);
std::string FaultReportTitle(std::string_view appName);

// Hands the fault to the installed handler (or to a plain report when none is installed or
// the handler declines) and ends the process. A fault raised while one is being reported
// ends the process at once.
[[noreturn]] void RaiseRuntimeFault(std::int32_t code, const char* message) noexcept;

template <class F>
auto GuardExport(F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    RaiseRuntimeFault(kFaultOutOfMemory, "内存不足");
  } catch (const std::out_of_range& e) {
    RaiseRuntimeFault(kFaultOutOfRange, e.what());
  } catch (const std::exception& e) {
    RaiseRuntimeFault(kFaultException, e.what());
  } catch (...) {
    RaiseRuntimeFault(kFaultUnknown, "未知异常");
  }
}

// GuardExport for a plain function: the settings window's thread and window procedure.
void GuardCall(void (*body)(void* context), void* context) noexcept;

}  // namespace kestrave
