// The twelve entry points the host calls. Each is a thin shell: its body runs inside
// GuardExport, so no exception reaches the host.
#include <windows.h>

#include <cstdint>

#include "hostapi/host_memory.h"
#include "plugin/dll_export.h"
#include "plugin/events.h"
#include "plugin/fault_report.h"
#include "plugin/module.h"
#include "plugin/registration.h"
#include "plugin/transfer_state.h"
#include "transfer/receive.h"
#include "transfer/start_report.h"

using namespace kestrave;

namespace {

std::int32_t Address(const void* fn) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(fn));
}

// Waits `ms` milliseconds while dispatching the calling thread's window messages.
void PumpMessagesFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

extern "C" {

int __stdcall KsAppStart();
int __stdcall KsAppEnd();
int __stdcall KsAppUnload();
int __stdcall KsControlPanel();
int __stdcall KsOnPrivate(const void* record);
int __stdcall KsOnGroup(const void* record);
int __stdcall KsOnGuildPush(const void* record);
int __stdcall KsOnEvent(const void* record);

const char* __stdcall KsInitialize(const char* apiTable, const char* pluginKey) {
  return GuardExport([&] {
    Module().hostApi.SetKeyAndTable(pluginKey, apiTable);
    const std::string json = BuildRegistration({
        Address(reinterpret_cast<const void*>(&KsAppStart)),
        Address(reinterpret_cast<const void*>(&KsAppEnd)),
        Address(reinterpret_cast<const void*>(&KsAppUnload)),
        Address(reinterpret_cast<const void*>(&KsControlPanel)),
        Address(reinterpret_cast<const void*>(&KsOnPrivate)),
        Address(reinterpret_cast<const void*>(&KsOnGroup)),
        Address(reinterpret_cast<const void*>(&KsOnGuildPush)),
        Address(reinterpret_cast<const void*>(&KsOnEvent)),
    });
    return Module().registration.Replace(NewHostText(json));
  });
}

int __stdcall KsAppStart() {
  return GuardExport([] {
    std::string path = Module().hostApi.GetPluginDataDirectory() + "系统配置.ini";
    Transfer().settingsPath.swap(path);
    ReportStart(Module().hostApi, Transfer().settingsPath);
    PumpMessagesFor(100);
    return 0;
  });
}

// Downloads still awaited are recorded as they are, and the record's lines kept in memory get
// their last try.
int __stdcall KsAppEnd() {
  return GuardExport([] { return EndTransfers(Module().hostApi), 0; });
}

// The host unloads the library next: an open settings window is closed and the threads of the
// window and of the watch on downloads ended here, since the library's entry point must not
// wait for a thread.
int __stdcall KsAppUnload() {
  return GuardExport([] {
    Transfer().settingsWindow.Close();
    EndTransfers(Module().hostApi);
    return 0;
  });
}

// Opens the settings window, not modal, or brings the open one to the front.
int __stdcall KsControlPanel() {
  return GuardExport([] { return Transfer().settingsWindow.Open(Transfer().settingsPath), 0; });
}

int __stdcall KsOnPrivate(const void* record) {
  return GuardExport([&] { return HandlePrivateMessage(record), 0; });
}

int __stdcall KsOnGroup(const void* record) {
  return GuardExport([&] { return HandleGroupMessage(record), 0; });
}

int __stdcall KsOnGuildPush(const void* record) {
  return GuardExport([&] { return HandleGuildPush(record), 0; });
}

int __stdcall KsOnEvent(const void* record) {
  return GuardExport([&] { return HandleFrameworkEvent(record), 0; });
}

const char* __stdcall KsOnPluginMessage(const void* record) {
  return GuardExport(
      [&] { return Module().pluginMessageReply.Replace(AnswerPluginMessage(record)); });
}

// The two words and the text are not read.
const char* __stdcall KsGetTicket(std::uint32_t, std::uint32_t, const char*) {
  return GuardExport([] { return Module().ticketReply.Replace(NewHostText("")); });
}

const char* __stdcall KsGetPhoneVefCode(std::uint32_t, std::uint32_t, const char*) {
  return GuardExport([] { return Module().verifyCodeReply.Replace(NewHostText("")); });
}

}  // extern "C"

// The names the host looks the entry points up by.
KESTRAVE_EXPORT_INITIALIZE(KsInitialize);
KESTRAVE_EXPORT_AS("_AppStart", KsAppStart, 0);
KESTRAVE_EXPORT_AS("_AppEnd", KsAppEnd, 0);
KESTRAVE_EXPORT_AS("_AppUnload", KsAppUnload, 0);
KESTRAVE_EXPORT_AS("_ControlPanel", KsControlPanel, 0);
KESTRAVE_EXPORT_AS("_OnPrivate", KsOnPrivate, 4);
KESTRAVE_EXPORT_AS("_OnGroup", KsOnGroup, 4);
KESTRAVE_EXPORT_AS("_OnGuildPush", KsOnGuildPush, 4);
KESTRAVE_EXPORT_AS("_OnEvent", KsOnEvent, 4);
KESTRAVE_EXPORT_AS("_OnPluginMessage", KsOnPluginMessage, 4);
KESTRAVE_EXPORT_AS("_GetTicket", KsGetTicket, 12);
KESTRAVE_EXPORT_AS("_GetPhoneVefCode", KsGetPhoneVefCode, 12);
