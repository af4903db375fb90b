#include "tools/hostsim/events.h"

#include <windows.h>

#include "tools/hostsim/download.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

// The text of a message event: its "text", or the host's file code for its "file", whose
// address the host then knows. Friends' files carry "fileId=" before the id, group files the
// id alone.
std::string MessageText(Plugin& p, const json::JsonNode& e, bool group) {
  if (!e.ExistsA("file")) return p.scenario().Text(e, "text");
  const json::JsonNode file = e.GetMemberA("", "file");
  const std::string id = p.scenario().Text(file, "id");
  if (file.ExistsA("url")) p.simulation().AddFile(id, p.scenario().Text(file, "url"));
  return Cat("[file,", group ? "" : "fileId=", id, ",fileName=", p.scenario().Text(file, "name"),
             ",fileSize=", Num(file.GetInt64A("size")), "]");
}

void Private(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const std::int64_t from = e.GetInt64A("from"), robot = e.GetInt64A("robot");
  const std::string text = MessageText(p, e, false);
  p.Announce(Cat("private message from ", Num(from), " to robot ", Num(robot), ": ", text), caption,
             {NumberField("from", from), NumberField("robot", robot), TextField("text", text)});
  const auto record = PrivateMessage(from, robot, text.c_str());
  p.Call("friendmsaddres", record.bytes);
}

void Group(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const std::int64_t from = e.GetInt64A("from"), robot = e.GetInt64A("robot"),
                     group = e.GetInt64A("group");
  const std::string text = MessageText(p, e, true);
  p.Announce(Cat("group message in ", Num(group), " from ", Num(from), " to robot ", Num(robot),
                 ": ", text),
             caption,
             {NumberField("group", group), NumberField("from", from), NumberField("robot", robot),
              TextField("text", text)});
  const auto record = GroupMessage(robot, group, text.c_str(), from);
  p.Call("groupmsaddres", record.bytes);
}

void FromPlugin(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  std::string target = p.scenario().Text(e, "target");
  if (!e.ExistsA("target")) {
    const char* own = p.host().AnswerFor(std::string("取插件文件名"));
    target = own ? own : "";
  }
  const std::string text = p.scenario().Text(e, "text");
  p.Announce(Cat("plug-in message for ", target, ": ", text), caption,
             {TextField("target", target), TextField("text", text)});
  const auto record = PluginMessage(target.c_str(), text.c_str());
  p.CallPluginMessage(record.bytes);
}

void Framework(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const std::int32_t type = e.GetInt32A("eventType");
  p.Announce(Cat("framework event of type ", Num(type)), caption, {NumberField("eventType", type)});
  const auto record = FrameworkEvent(type);
  p.Call("eventmsaddres", record.bytes);
}

void Guild(Plugin& p, const json::JsonNode&, const std::string& caption) {
  p.Announce("guild push", caption, {});
  const GuildPush record;
  p.Call("ChannelFunc", record.bytes);
}

std::uint32_t Milliseconds(const json::JsonNode& e, std::uint32_t otherwise) {
  return e.ExistsA("ms") ? static_cast<std::uint32_t>(e.GetInt32A("ms")) : otherwise;
}

BOOL CALLBACK AddOwnWindow(HWND window, LPARAM windows) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

// The visible top-level windows of this process: the plug-in may run them on threads of
// its own.
std::vector<HWND> OwnWindows() {
  std::vector<HWND> windows;
  EnumWindows(AddOwnWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::string TitleOf(HWND window) {
  wchar_t title[256];
  const int n = GetWindowTextW(window, title, std::size(title));
  return WideToGbk(std::wstring_view(title, n));
}

std::string ClassOf(HWND window) {
  wchar_t name[256];
  const int n = GetClassNameW(window, name, std::size(name));
  return WideToGbk(std::wstring_view(name, n));
}

void CloseWindows() {
  for (HWND window : OwnWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
}

void ControlPanel(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("_ControlPanel (the user opens the settings)", caption, {});
  p.Call("setproaddres");
  p.Pump(Milliseconds(e, 300));
  for (HWND window : OwnWindows()) {
    const std::string title = TitleOf(window), name = ClassOf(window);
    p.report().Emit("window", Cat("  window open: \"", title, "\" (class ", name, ")"),
                    {TextField("title", title), TextField("class", name)});
  }
}

void Enable(Plugin& p, const json::JsonNode&, const std::string& caption) {
  p.Announce("_AppStart (plug-in enabled)", caption, {});
  p.Call("useproaddres");
}

void Disable(Plugin& p, const json::JsonNode&, const std::string& caption) {
  p.Announce("_AppEnd (plug-in disabled)", caption, {});
  p.Call("banproaddres");
}

void Settings(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("settings written", caption, {});
  p.WriteSettings(e.GetMemberA("", "settings"));
}

void Wait(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("waiting for the downloads", caption, {});
  p.simulation().WaitForDownloads();
  p.Pump(Milliseconds(e, 0));
}

struct EventKind {
  std::string_view type;
  std::string_view members[6];
  void (*deliver)(Plugin&, const json::JsonNode&, const std::string& caption);
};

constexpr EventKind kEventKinds[] = {
    {"private", {"from", "robot", "text", "file"}, Private},
    {"group", {"from", "robot", "group", "text", "file"}, Group},
    {"pluginMessage", {"target", "text"}, FromPlugin},
    {"event", {"eventType"}, Framework},
    {"guild", {}, Guild},
    {"controlPanel", {"ms"}, ControlPanel},
    {"start", {}, Enable},
    {"end", {}, Disable},
    {"settings", {"settings"}, Settings},
    {"wait", {"ms"}, Wait},
};

const EventKind& KindOf(const json::JsonNode& e) {
  const std::string type = e.GetTextA("type");
  for (const EventKind& k : kEventKinds)
    if (k.type == type) return k;
  throw ScenarioError(Cat("events: unknown event type \"", type, "\""));
}

}  // namespace

Events::Events(const Scenario& s) {
  list_ = Elements(s.root(), "events");
  for (const json::JsonNode& e : list_) {
    const EventKind& kind = KindOf(e);
    std::vector<std::string_view> allowed{"type", "caption", "answers"};
    for (std::string_view m : kind.members)
      if (!m.empty()) allowed.push_back(m);
    CheckMembers(e, allowed, Cat("event \"", kind.type, "\""));
    if (e.ExistsA("file"))
      CheckMembers(e.GetMemberA("", "file"), {"id", "name", "size", "url"}, "file");
    for (const auto& [op, value] : Members(e, "answers")) CheckOperation(op, "answers");
  }
}

void Events::Deliver(Plugin& p) const {
  for (const json::JsonNode& e : list_) {
    if (e.ExistsA("answers")) p.ApplyAnswers(e.GetMemberA("", "answers"));
    KindOf(e).deliver(p, e, p.scenario().Text(e, "caption"));
  }
}

Plugin::Plugin(Host& host, Simulation& simulation, const Scenario& scenario, Reporter& report)
    : host_(host), simulation_(simulation), scenario_(scenario), report_(report) {}

bool Plugin::Start(const std::wstring& path) {
  const json::JsonNode& root = scenario_.root();
  for (const auto& [op, value] : Members(root, "answers")) CheckOperation(op, "answers");
  if (root.ExistsA("settings")) WriteSettings(root.GetMemberA("", "settings"));
  if (root.ExistsA("answers")) ApplyAnswers(root.GetMemberA("", "answers"));
  report_.Emit(
      "start", Cat("hostsim: plug-in ", WideToGbk(path)),
      {TextField("plugin", WideToGbk(path)), TextField("dataDirectory", host_.DataDirectory())});
  report_.Emit("", Cat("  data directory ", host_.DataDirectory()), {});
  if (!host_.Load(path.c_str())) {
    report_.Emit(
        "error",
        Cat("hostsim: the plug-in cannot be loaded (error ", std::to_string(GetLastError()), ")"),
        {TextField("error", "cannot be loaded")});
    return false;
  }
  if (!host_.FindExport("初始化")) {
    report_.Emit("error", "hostsim: the plug-in has no export \"初始化\"",
                 {TextField("error", "no export 初始化")});
    return false;
  }
  std::string key = scenario_.Text(root, "key");
  if (key.empty()) key = "hostsim-key";
  simulation_.SetKey(key);
  registration_ =
      ReadRegistration(host_.Initialize(host_.ApiTable().c_str(), key.c_str()), host_.module());
  PrintRegistration(registration_, host_.module(), report_);
  Enable(*this, root, {});
  return true;
}

void Plugin::Finish() {
  simulation_.WaitForDownloads();
  CloseWindows();
  Pump(200);
  Disable(*this, scenario_.root(), {});
  Announce("_AppUnload (plug-in unloaded)", {}, {});
  Call("unitproaddres");
  simulation_.WaitForDownloads();
  host_.Unload();
}

std::uint32_t Plugin::Entry(std::string_view member) {
  const std::uint32_t address = registration_.Address(member);
  if (address == 0)
    report_.Emit("note", Cat("  not delivered: the plug-in registered no \"", member, "\""),
                 {TextField("unregistered", std::string(member))});
  return address;
}

void Plugin::Call(std::string_view member) {
  if (const std::uint32_t address = Entry(member)) {
    const int result = reinterpret_cast<int(__stdcall*)()>(address)();
    if (result != 0)
      report_.Emit("returned", Cat("  returned ", Num(result)), {NumberField("value", result)});
  }
}

void Plugin::Call(std::string_view member, const void* record) {
  if (const std::uint32_t address = Entry(member)) {
    const int result = reinterpret_cast<int(__stdcall*)(const void*)>(address)(record);
    if (result != 0)
      report_.Emit("returned", Cat("  returned ", Num(result)), {NumberField("value", result)});
  }
}

// Hosts find this entry by its export name when the registration gives no address.
void Plugin::CallPluginMessage(const void* record) {
  std::uint32_t address = registration_.Address("PmDealFunc");
  if (!address) address = reinterpret_cast<std::uintptr_t>(host_.FindExport("_OnPluginMessage"));
  if (!address) {
    Entry("PmDealFunc");
    return;
  }
  const char* text = reinterpret_cast<const char*(__stdcall*)(const void*)>(address)(record);
  const std::string answer = text ? Cat("\"", text, "\"") : std::string("(null)");
  report_.Emit("returned", Cat("  returned ", answer), {TextField("text", text ? text : "")});
}

void Plugin::WriteSettings(const json::JsonNode& node) {
  for (const auto& [file, sections] : Members(node)) {
    const std::wstring path = GbkToWide(host_.DataDirectory() + scenario_.Expand(file));
    MakeFolders(path);
    for (const auto& [section, keys] : Members(sections)) {
      for (const auto& [key, value] : Members(keys)) {
        const bool remove = value.GetTypeA("") == json::kNull;
        const std::wstring text = GbkToWide(scenario_.Text(value, ""));
        WritePrivateProfileStringW(GbkToWide(section).c_str(), GbkToWide(key).c_str(),
                                   remove ? nullptr : text.c_str(), path.c_str());
      }
    }
  }
}

// A text is the answer itself; a number or truth value its decimal text; an object or array
// its JSON text.
void Plugin::ApplyAnswers(const json::JsonNode& node) {
  for (const auto& [op, value] : Members(node)) {
    const std::int32_t kind = value.GetTypeA("");
    std::string text = kind == json::kObject || kind == json::kArray ? value.ToJsonA()
                       : kind == json::kBoolean ? std::string(value.GetBoolA("") ? "1" : "0")
                                                : value.GetTextA("");
    host_.Answer(op, scenario_.Expand(text));
  }
}

void Plugin::Pump(std::uint32_t ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const auto left = static_cast<std::int32_t>(end - GetTickCount());
    if (left <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

void Plugin::Announce(std::string_view what, const std::string& caption,
                      std::initializer_list<Field> fields) {
  const std::string n = Cat("[", Num(++events_), "] ");
  std::vector<Field> all{NumberField("number", events_), TextField("event", std::string(what)),
                         TextField("caption", caption)};
  all.insert(all.end(), fields);
  if (caption.empty()) {
    report_.Emit("event", Cat(n, what), all);
    return;
  }
  report_.Emit("event", Cat(n, caption), all);
  if (!report_.json()) report_.Emit("", Cat("    ", what), {});
}

}  // namespace kestrave::hostsim
