// Planted: a plug-in with three faults planted for hostsim's exploration to find, one at a
// time, chosen by the environment's PLANTED_FAULT:
//   long      a private message longer than 4000 bytes throws (its line buffer is that long);
//   null      a group file message reads the host's download address without looking for a
//             null text (it calls the API table directly, as a plug-in without the kit does);
//   sequence  a framework event drops the buffer that a later plug-in message writes into.
// Without it the plug-in answers nothing and never faults.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "hostapi/host_memory.h"
#include "plugin/dll_export.h"
#include "plugin/fault_report.h"
#include "plugin/module.h"
#include "plugin/plugin_info.h"
#include "plugin/records.h"

using namespace kestrave;

namespace {

std::string Planted() {
  wchar_t value[32];
  const DWORD n = GetEnvironmentVariableW(L"PLANTED_FAULT", value, 32);
  return n > 0 && n < 32 ? std::string(value, value + n) : std::string();
}

bool Armed(const char* fault) {
  static const std::string planted = Planted();
  return planted == fault;
}

// The buffer a plug-in message writes into; a framework event drops it.
int scratch = 0;
int* volatile buffer = &scratch;

using GroupFileAddress = const char*(__stdcall*)(const char* key, std::int64_t robot,
                                                 std::int64_t group, const char* id,
                                                 const char* name);

}  // namespace

extern "C" {

int __stdcall PlantedOnPrivate(const void* record) {
  return GuardExport([&] {
    const RecordCopy m(record, kPrivateMessageLayout);
    const char* text = m.TextAt(private_message::kMessageText);
    if (Armed("long") && text && std::strlen(text) > 4000)
      throw std::length_error("the message does not fit the line buffer");
    return 0;
  });
}

int __stdcall PlantedOnGroup(const void* record) {
  const RecordCopy m(record, kGroupMessageLayout);
  const char* text = m.TextAt(group_message::kMessageText);
  if (!Armed("null") || !text || std::strncmp(text, "[file,", 6) != 0) return 0;
  const HostApi& api = Module().hostApi;
  const auto address = reinterpret_cast<GroupFileAddress>(
      static_cast<std::uintptr_t>(api.LookupOperation("取群文件下载地址")));
  const char* answer = address(api.pluginKey().c_str(), m.Int64At(group_message::kRobotAccount),
                               m.Int64At(group_message::kGroupNumber), "id", "name");
  return static_cast<int>(std::strlen(answer) > 0);
}

int __stdcall PlantedOnEvent(const void*) {
  if (Armed("sequence")) buffer = nullptr;
  return 0;
}

const char* __stdcall PlantedOnPluginMessage(const void*) {
  if (Armed("sequence")) *buffer = 1;
  return nullptr;
}

const char* __stdcall PlantedInitialize(const char* apiTable, const char* pluginKey) {
  return GuardExport([&] {
    StartModule();
    Module().hostApi.SetKeyAndTable(pluginKey, apiTable);
    PluginInfo info;
    std::string name = "Planted";
    info.SetName(name);
    info.SetAuthor("hostsim tests");
    info.SetVersion("1.0");
    info.SetDescription("faults for the exploration to find");
    const auto entry = [](auto* fn) {
      return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(fn));
    };
    info.SetPrivateEntry(entry(&PlantedOnPrivate));
    info.SetGroupEntry(entry(&PlantedOnGroup));
    info.SetEventEntry(entry(&PlantedOnEvent));
    info.SetPluginMessageEntry(entry(&PlantedOnPluginMessage));
    return Module().registration.Replace(NewHostText(info.BuildJson()));
  });
}

}  // extern "C"

KESTRAVE_EXPORT_INITIALIZE(PlantedInitialize);
KESTRAVE_EXPORT_AS("_OnPrivate", PlantedOnPrivate, 4);
KESTRAVE_EXPORT_AS("_OnGroup", PlantedOnGroup, 4);
KESTRAVE_EXPORT_AS("_OnEvent", PlantedOnEvent, 4);
KESTRAVE_EXPORT_AS("_OnPluginMessage", PlantedOnPluginMessage, 4);
