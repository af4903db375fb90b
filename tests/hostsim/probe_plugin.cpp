// Probe: a plug-in for the host simulator's own tests. In a private chat it answers by the
// message text: "throw" throws out of the handler (the guard's fault report follows), "crash"
// writes through a null pointer, "refs" reads what the host stores into by-reference
// arguments and sends it back, "ask" sends back the host's answer of "取好友在线状态", anything
// else gets "pong"; "sleep" holds the host's thread for 300 ms first and "leak" loses a block
// of 256 bytes first; "get URL" has the host download URL into "same.txt" of its data
// directory, whatever was downloaded there before. With PROBE_START_FAULT set in the environment
// its start-up throws.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hostapi/host_memory.h"
#include "plugin/dll_export.h"
#include "plugin/fault_report.h"
#include "plugin/module.h"
#include "plugin/plugin_info.h"
#include "plugin/records.h"

using namespace kestrave;

namespace {

template <class... Parts>
std::string Join(const Parts&... parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

// Each by-reference kind once: the numbers of a sent message, a text, bytes, an i64 array.
void SendReferences(const HostApi& api, std::int64_t robot, std::int64_t from) {
  std::int64_t sequence = -1;
  std::int32_t time = -1;
  api.SendFriendMessage(robot, from, "first", &sequence, &time);
  api.SendFriendMessage(robot, from,
                        Join("seq=", std::to_string(sequence), " time=", std::to_string(time)));
  HostText cookie;
  api.LoginWebForCookie(robot, "https://example.invalid", "a", "b", &cookie);
  api.SendFriendMessage(robot, from, Join("cookie=", cookie.view()));
  HostBytes data = HostBytes::Copy({reinterpret_cast<const std::uint8_t*>("abc"), 3});
  HostBytes key;
  api.TeaEncrypt(&data, &key);
  const auto bytes = data.bytes();
  api.SendFriendMessage(robot, from,
                        Join("tea=", std::string(bytes.begin(), bytes.end()),
                             " key=", std::to_string(key.bytes().size())));
  HostI64Array ids = HostI64Array::Copy({});
  api.RemoveGroupMembers(robot, 123456, &ids, false);
  std::string list = "ids=";
  for (std::int32_t i = 0; i < ids.size(); ++i)
    list.append(Join(i ? "," : "", std::to_string(ids[i])));
  api.SendFriendMessage(robot, from, list);
}

char* volatile lost = nullptr;

void Answer(const char* text, std::int64_t robot, std::int64_t from) {
  const std::string_view said = text ? text : "";
  if (said == "throw") throw std::runtime_error("boom");
  if (said == "crash") *static_cast<volatile int*>(nullptr) = 1;
  if (said == "sleep") Sleep(300);
  if (said == "leak") lost = new char[256];
  const HostApi& api = Module().hostApi;
  if (said.starts_with("get ")) {
    api.SetFileDownload(std::string(said.substr(4)), api.GetPluginDataDirectory() + "same.txt");
  } else if (said == "refs") {
    SendReferences(api, robot, from);
  } else if (said == "ask") {
    api.SendFriendMessage(robot, from, api.GetFriendOnlineStatus(robot, from));
  } else {
    api.SendFriendMessage(robot, from, "pong");
  }
}

}  // namespace

extern "C" {

int __stdcall ProbeOnPrivate(const void* record) {
  return GuardExport([&] {
    using namespace private_message;
    const RecordCopy m(record, kPrivateMessageLayout);
    Answer(m.TextAt(kMessageText), m.Int64At(kRobotAccount), m.Int64At(kFromAccount));
    return 0;
  });
}

const char* __stdcall ProbeInitialize(const char* apiTable, const char* pluginKey) {
  return GuardExport([&] {
    StartModule();  // no DllMain: the module state is needed from registration on only
    Module().hostApi.SetKeyAndTable(pluginKey, apiTable);
    PluginInfo info;
    std::string name = "Probe";
    info.SetName(name);
    info.SetAuthor("hostsim tests");
    info.SetVersion("1.0");
    info.SetDescription("faults and by-reference results");
    info.SetPrivateEntry(
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&ProbeOnPrivate)));
    const std::int32_t used[] = {2};
    info.RequestPermissions(used, "replies");
    return Module().registration.Replace(NewHostText(info.BuildJson()));
  });
}

// A fault at start-up, before hostsim holds the module, when the test asks for one.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && GetEnvironmentVariableW(L"PROBE_START_FAULT", nullptr, 0))
    GuardExport([] { throw std::runtime_error("start-up"); });
  return TRUE;
}

}  // extern "C"

KESTRAVE_EXPORT_INITIALIZE(ProbeInitialize);
KESTRAVE_EXPORT_AS("_OnPrivate", ProbeOnPrivate, 4);
