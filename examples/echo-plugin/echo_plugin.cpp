// Echo: a complete plug-in built with the Kestrave kit. It registers itself, answers "ping" in a
// private chat with "pong", and when a file is posted in a group it reads the file's download
// address from the host's JSON answer and posts it in the group.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "hostapi/host_memory.h"
#include "hostapi/text.h"
#include "json/json.h"
#include "plugin/dll_export.h"
#include "plugin/fault_report.h"
#include "plugin/module.h"
#include "plugin/plugin_info.h"
#include "plugin/records.h"

using namespace kestrave;

namespace {

// Registers a plug-in with the host and handles its private and group messages. EchoInitialize has
// to run before the handlers: it stores the key and API table their host calls depend on, then
// returns a JSON description that carries the handlers' addresses. Each handler reads the host's
// record through a RecordCopy and replies through the module's shared hostApi.
std::int32_t Address(int(__stdcall* entry)(const void*)) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(entry));
}

// A null field becomes the empty text, since a string_view must not be built from a null pointer.
std::string_view TextOf(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

int __stdcall EchoOnPrivate(const void* record) {
  return GuardExport([&] {
    const RecordCopy message(record, kPrivateMessageLayout);
    using namespace private_message;
    if (TextOf(message.TextAt(kMessageText)) == "ping") {
      Module().hostApi.SendFriendMessage(message.Int64At(kRobotAccount),
                                         message.Int64At(kFromAccount), "pong");
    }
    return 0;
  });
}

int __stdcall EchoOnGroup(const void* record) {
  return GuardExport([&] {
    const RecordCopy message(record, kGroupMessageLayout);
    using namespace group_message;
    const std::string_view text = TextOf(message.TextAt(kMessageText));
    if (!text.starts_with("[file")) return 0;
    const std::int64_t robot = message.Int64At(kRobotAccount);
    const std::int64_t group = message.Int64At(kGroupNumber);
    // In "[file,7,fileName=a.txt,fileSize=9]" these markers enclose a.txt, and the pair used in
    // the download call encloses 7.
    const std::string name = TextBetween(text, ",fileName=", ",fileSize");
    const HostApi& api = Module().hostApi;
    json::JsonObject answer;
    answer.ParseA(
        api.GetGroupFileDownloadUrl(robot, group, TextBetween(text, "[file,", ",fileName="), name));
    const std::string url = answer.GetTextA("downloadurl");
    if (!url.empty()) api.SendGroupMessage(robot, group, name + " 的下载地址：" + url);
    return 0;
  });
}

const char* __stdcall EchoInitialize(const char* apiTable, const char* pluginKey) {
  return GuardExport([&] {
    // Both texts are copied, so the host's pointers need not stay valid after this call.
    Module().hostApi.SetKeyAndTable(pluginKey, apiTable);
    PluginInfo info;
    std::string name = "Echo";
    info.SetName(name);
    info.SetAuthor("Kestrave 示例");
    info.SetVersion("1.0");
    info.SetDescription("私聊发 ping 回 pong；群里上传文件时回复它的下载地址");
    // Addresses travel as signed 32-bit numbers: one from 0x80000000 up shows as negative with its
    // bits unchanged.
    info.SetPrivateEntry(Address(&EchoOnPrivate));
    info.SetGroupEntry(Address(&EchoOnGroup));
    // Lists the operations the two handlers call, so it has to change along with them.
    info.RequestPermissions({permission::SendFriendMessage, permission::SendGroupMessage,
                             permission::GetGroupFileDownloadUrl},
                            "回复消息和取群文件的下载地址");
    // The module keeps the text, because the host reads the returned pointer after this function
    // has ended.
    return Module().registration.Replace(NewHostText(info.BuildJson()));
  });
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) GuardExport([] { StartModule(); });
  if (reason == DLL_PROCESS_DETACH) StopModule();
  return TRUE;
}

}  // extern "C"

KESTRAVE_EXPORT_INITIALIZE(EchoInitialize);
KESTRAVE_EXPORT_AS("_OnPrivate", EchoOnPrivate, 4);
KESTRAVE_EXPORT_AS("_OnGroup", EchoOnGroup, 4);
