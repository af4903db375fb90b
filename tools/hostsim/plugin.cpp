#include "tools/hostsim/plugin.h"

#include <windows.h>

#include <algorithm>

#include "tools/hostsim/download.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

BOOL CALLBACK AddOwnWindow(HWND window, LPARAM windows) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  // TRUE keeps EnumWindows going to the next window.
  return TRUE;
}

// The visible top-level windows of this process: the plug-in may run them on threads of
// its own.
std::vector<HWND> OwnWindows() {
  std::vector<HWND> windows;
  EnumWindows(AddOwnWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// A title longer than 255 characters is cut to fit the buffer.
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

// Posting does not wait: windows of other threads close in their own message loops, those of this
// thread only once Pump runs.
void CloseWindows() {
  for (HWND window : OwnWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

Plugin::Plugin(Host& host, Simulation& simulation, const Scenario& scenario, Reporter& report,
               HandlerClock& clock, HeapMeter& heap)
    : host_(host),
      simulation_(simulation),
      scenario_(scenario),
      report_(report),
      clock_(clock),
      heap_(heap) {}

bool Plugin::Start(const std::wstring& path, FaultWatch& watch) {
  const json::JsonNode& root = scenario_.root();
  for (const auto& [op, value] : Members(root, "answers")) CheckOperation(op, "answers");
  if (root.ExistsA("settings")) WriteSettings(root.GetMemberA("", "settings"));
  if (root.ExistsA("answers")) ApplyAnswers(root.GetMemberA("", "answers"));
  if (root.ExistsA("stores")) ApplyStores(root.GetMemberA("", "stores"));
  report_.Emit(
      "start", Cat("hostsim: plug-in ", WideToGbk(path)),
      {TextField("plugin", WideToGbk(path)), TextField("dataDirectory", host_.DataDirectory())});
  report_.Emit("", Cat("  data directory ", host_.DataDirectory()), {});
  SetFaultEvent("loading the plug-in");
  const std::size_t slash = path.find_last_of(L"\\/");
  watch.WatchWhenLoaded(slash == std::wstring::npos ? path : path.substr(slash + 1));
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
  watch.Watch(host_.module());
  heap_.Watch(host_.module());
  std::string key = scenario_.Text(root, "key");
  if (key.empty()) key = "hostsim-key";
  simulation_.SetKey(key);
  SetFaultEvent("registration");
  SetFaultEntry("初始化");
  const std::string table = host_.ApiTable();
  registration_ = ReadRegistration(
      clock_.Time([&] { return host_.Initialize(table.c_str(), key.c_str()); }), host_.module());
  PrintRegistration(registration_, host_.module(), report_);
  Enable({});
  return true;
}

void Plugin::Finish() {
  simulation_.WaitForDownloads();
  heap_.End(delivered_);
  CloseWindows();
  Pump(200);
  Disable({});
  Announce("_AppUnload (plug-in unloaded)", {}, {});
  Call("unitproaddres");
  simulation_.WaitForDownloads();
  host_.Unload();
}

void Plugin::WillDeliver(std::int64_t events) {
  warmUp_ = events < 2 ? 0 : std::max<std::int64_t>(1, events / 5);
}

void Plugin::Delivered() {
  if (++delivered_ == warmUp_) heap_.Mark(warmUp_);
}

void Plugin::Enable(const std::string& caption) {
  Announce("_AppStart (plug-in enabled)", caption, {});
  Call("useproaddres");
}

void Plugin::Disable(const std::string& caption) {
  Announce("_AppEnd (plug-in disabled)", caption, {});
  Call("banproaddres");
}

void Plugin::ListWindows() {
  for (HWND window : OwnWindows()) {
    const std::string title = TitleOf(window), name = ClassOf(window);
    report_.Emit("window", Cat("  window open: \"", title, "\" (class ", name, ")"),
                 {TextField("title", title), TextField("class", name)});
  }
}

// Returns 0 after reporting an entry that is not registered, so callers need only skip the call.
std::uint32_t Plugin::Entry(std::string_view member) {
  const std::uint32_t address = registration_.Address(member);
  for (const EntryPoint& e : registration_.entries)
    if (e.member == member) SetFaultEntry(std::string(e.exportName));
  if (address == 0)
    report_.Emit("note", Cat("  not delivered: the plug-in registered no \"", member, "\""),
                 {TextField("unregistered", std::string(member))});
  return address;
}

void Plugin::Call(std::string_view member) {
  if (const std::uint32_t address = Entry(member)) {
    const int result =
        clock_.Time([address] { return reinterpret_cast<int(__stdcall*)()>(address)(); });
    if (result != 0)
      report_.Emit("returned", Cat("  returned ", std::to_string(result)),
                   {NumberField("value", result)});
  }
}

void Plugin::Call(std::string_view member, const void* record) {
  if (const std::uint32_t address = Entry(member)) {
    const int result = clock_.Time(
        [&] { return reinterpret_cast<int(__stdcall*)(const void*)>(address)(record); });
    if (result != 0)
      report_.Emit("returned", Cat("  returned ", std::to_string(result)),
                   {NumberField("value", result)});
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
  SetFaultEntry("_OnPluginMessage");
  const char* text = clock_.Time(
      [&] { return reinterpret_cast<const char*(__stdcall*)(const void*)>(address)(record); });
  const std::string answer = text ? Cat("\"", text, "\"") : std::string("(null)");
  report_.Emit("returned", Cat("  returned ", answer), {TextField("text", text ? text : "")});
}

void Plugin::WriteSettings(const json::JsonNode& node) {
  for (const auto& [file, sections] : Members(node)) {
    const std::wstring path = GbkToWide(host_.DataDirectory() + scenario_.Expand(file));
    // Folders come first because WritePrivateProfileString creates a missing file but not a
    // missing folder.
    MakeFolders(path);
    for (const auto& [section, keys] : Members(sections)) {
      for (const auto& [key, value] : Members(keys)) {
        const bool remove = value.GetTypeA("") == json::kNull;
        const std::wstring text = GbkToWide(scenario_.Text(value, ""));
        // A null pointer deletes the key, whereas an empty text would keep it with an empty value.
        WritePrivateProfileStringW(GbkToWide(section).c_str(), GbkToWide(key).c_str(),
                                   remove ? nullptr : text.c_str(), path.c_str());
      }
    }
  }
}

// A text is the answer itself; a number or truth value its decimal text; an object or array
// its JSON text; null a null text (0 for a number).
void Plugin::ApplyAnswers(const json::JsonNode& node) {
  for (const auto& [op, value] : Members(node)) {
    const std::int32_t kind = value.GetTypeA("");
    if (kind == json::kNull) {
      host_.AnswerNull(op);
      continue;
    }
    std::string text = kind == json::kObject || kind == json::kArray ? value.ToJsonA()
                       : kind == json::kBoolean ? std::string(value.GetBoolA("") ? "1" : "0")
                                                : value.GetTextA("");
    host_.Answer(op, scenario_.Expand(text));
  }
}

void Plugin::ApplyStores(const json::JsonNode& node) {
  for (const auto& [op, value] : Members(node)) {
    CheckOperation(op, "stores");
    // The look-up's pointer is used without a null test, which relies on CheckOperation stopping
    // at an unknown name.
    const HostOperationInfo& info = *FindHostOperation(op);
    simulation_.SetStores(info, ReadStores(scenario_, info, value));
  }
}

// The queue is emptied before the clock is checked, so even Pump(0) handles the messages already
// waiting.
void Plugin::Pump(std::uint32_t ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // The signed difference survives the wrap of the tick count: started at 0xFFFFFF9C with ms
    // 200, end is 100, and at 0xFFFFFFCE there are 150 ms left. This holds for ms below 2^31.
    const auto left = static_cast<std::int32_t>(end - GetTickCount());
    if (left <= 0) return;
    // With no handles to wait for, it sleeps until a message arrives or the remaining time is up.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

void Plugin::Announce(std::string_view what, const std::string& caption,
                      std::initializer_list<Field> fields) {
  const int number = ++events_;
  const std::string n = Cat("[", std::to_string(number), "] ");
  SetFaultEvent(Cat(n, caption.empty() ? what : caption));
  std::vector<Field> all{NumberField("number", number), TextField("event", std::string(what)),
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
