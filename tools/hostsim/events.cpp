#include "tools/hostsim/events.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "hostapi/operation_table.h"
#include "tools/hostsim/stores.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

// The whole-number members of events and of their files, with their ranges.
struct NumberMember {
  std::string_view name;
  std::int64_t least, most;
};
// The limits let later casts keep the value: "eventType" is narrowed to 32 bits in Framework, and
// "ms" becomes unsigned in Milliseconds, so it must not be negative.
constexpr NumberMember kNumberMembers[] = {
    {"from", INT64_MIN, INT64_MAX},
    {"robot", INT64_MIN, INT64_MAX},
    {"group", INT64_MIN, INT64_MAX},
    {"eventType", INT32_MIN, INT32_MAX},
    {"ms", 0, INT32_MAX},
    {"size", 0, INT64_MAX},
};

// The member `name` of an event or file (0 when missing); checked before the run.
std::int64_t Number(const json::JsonNode& e, std::string_view name) {
  // A name that is not in the table gives 0 even when the event has that member, so a new
  // whole-number member needs a row there first.
  for (const NumberMember& m : kNumberMembers)
    if (m.name == name) return Integer(e, name, "event", m.least, m.most);
  return 0;
}

// A text member: a JSON text (placeholders expanded), null for a null text, or an array of
// byte values 1 to 255 for bytes that are no GBK text (a lone lead byte, say).
std::optional<std::string> TextOf(const Scenario& s, const json::JsonNode& e,
                                  std::string_view member) {
  const std::int32_t kind = e.GetTypeA(member);
  if (kind == json::kNull) return std::nullopt;
  if (kind != json::kArray) return s.Text(e, member);
  std::string bytes;
  for (const json::JsonNode& b : Elements(e, member))
    bytes += static_cast<char>(Integer(b, "", Cat("\"", member, "\" bytes"), 1, 255));
  return bytes;
}

const char* PointerOf(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

std::string Shown(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// The text of a message event: its "text", or the host's file code for its "file", whose
// address the host then knows. Friends' files carry "fileId=" before the id, group files the
// id alone.
std::optional<std::string> MessageText(Plugin& p, const json::JsonNode& e, bool group) {
  if (!e.ExistsA("file")) return TextOf(p.scenario(), e, "text");
  const json::JsonNode file = e.GetMemberA("", "file");
  const std::string id = TextOf(p.scenario(), file, "id").value_or("");
  if (file.ExistsA("url")) p.simulation().AddFile(id, p.scenario().Text(file, "url"));
  return Cat("[file,", group ? "" : "fileId=", id,
             ",fileName=", TextOf(p.scenario(), file, "name").value_or(""),
             ",fileSize=", Num(Number(file, "size")), "]");
}

void Private(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const std::int64_t from = Number(e, "from"), robot = Number(e, "robot");
  const std::optional<std::string> text = MessageText(p, e, false);
  p.Announce(
      Cat("private message from ", Num(from), " to robot ", Num(robot), ": ", Shown(text)), caption,
      {NumberField("from", from), NumberField("robot", robot), TextField("text", Shown(text))});
  const auto record = PrivateMessage(from, robot, PointerOf(text));
  p.Call("friendmsaddres", record.bytes);
}

void Group(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const std::int64_t from = Number(e, "from"), robot = Number(e, "robot"),
                     group = Number(e, "group");
  const std::optional<std::string> text = MessageText(p, e, true);
  p.Announce(Cat("group message in ", Num(group), " from ", Num(from), " to robot ", Num(robot),
                 ": ", Shown(text)),
             caption,
             {NumberField("group", group), NumberField("from", from), NumberField("robot", robot),
              TextField("text", Shown(text))});
  const auto record = GroupMessage(robot, group, PointerOf(text), from);
  p.Call("groupmsaddres", record.bytes);
}

void FromPlugin(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  std::string target = p.scenario().Text(e, "target");
  if (!e.ExistsA("target")) {
    const char* own = p.host().AnswerFor(std::string("取插件文件名"));
    target = own ? own : "";
  }
  const std::optional<std::string> text = TextOf(p.scenario(), e, "text");
  p.Announce(Cat("plug-in message for ", target, ": ", Shown(text)), caption,
             {TextField("target", target), TextField("text", Shown(text))});
  const auto record = PluginMessage(target.c_str(), PointerOf(text));
  p.CallPluginMessage(record.bytes);
}

void Framework(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  const auto type = static_cast<std::int32_t>(Number(e, "eventType"));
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
  // The default applies only when "ms" is missing: an explicit 0 stays 0.
  return e.ExistsA("ms") ? static_cast<std::uint32_t>(Number(e, "ms")) : otherwise;
}

void ControlPanel(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("_ControlPanel (the user opens the settings)", caption, {});
  p.Call("setproaddres");
  // The windows are listed after the pumping, so the list shows the state once the event's "ms",
  // or 300, has been given to the plug-in.
  p.Pump(Milliseconds(e, 300));
  p.ListWindows();
}

void Enable(Plugin& p, const json::JsonNode&, const std::string& caption) { p.Enable(caption); }

void Disable(Plugin& p, const json::JsonNode&, const std::string& caption) { p.Disable(caption); }

void Settings(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("settings written", caption, {});
  p.WriteSettings(e.GetMemberA("", "settings"));
}

void Wait(Plugin& p, const json::JsonNode& e, const std::string& caption) {
  p.Announce("waiting for the downloads", caption, {});
  // The downloads are waited for first; the pumping afterwards, 0 by default, gives the plug-in
  // time to react to their end.
  p.simulation().WaitForDownloads();
  p.Pump(Milliseconds(e, 0));
}

struct EventKind {
  std::string_view type;
  // Members allowed besides those common to all events. Unused slots stay empty and the
  // constructor skips them; a kind with more than six needs a larger array.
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

// Returns a reference into the static table. The constructor has already passed each event through
// here, so an unknown type is reported before anything is delivered.
const EventKind& KindOf(const json::JsonNode& e) {
  const std::string type = e.GetTextA("type");
  for (const EventKind& k : kEventKinds)
    if (k.type == type) return k;
  throw ScenarioError(Cat("events: unknown event type \"", type, "\""));
}

}  // namespace

Events::Events(const Scenario& s) {
  threads_ = static_cast<int>(Integer(s.root(), "threads", "scenario", 1, 64, 1));
  repeat_ = Integer(s.root(), "repeat", "scenario", 1, 1000000, 1);
  list_ = Elements(s.root(), "events");
  for (const json::JsonNode& e : list_) {
    const EventKind& kind = KindOf(e);
    std::vector<std::string_view> allowed{"type", "caption", "answers", "stores"};
    for (std::string_view m : kind.members)
      if (!m.empty()) allowed.push_back(m);
    CheckMembers(e, allowed, Cat("event \"", kind.type, "\""));
    for (const NumberMember& m : kNumberMembers) Number(e, m.name);
    if (e.ExistsA("file")) {
      const json::JsonNode file = e.GetMemberA("", "file");
      CheckMembers(file, {"id", "name", "size", "url"}, "file");
      Number(file, "size");
    }
    for (const auto& [op, value] : Members(e, "answers")) CheckOperation(op, "answers");
    for (const auto& [op, value] : Members(e, "stores")) {
      CheckOperation(op, "stores");
      ReadStores(s, *FindHostOperation(op), value);
    }
  }
}

// The threads start together, as the host's threads take messages as they come; a scenario
// error on one is raised once all have ended.
void Events::Deliver(Plugin& p) const {
  p.WillDeliver(static_cast<std::int64_t>(list_.size()) * threads_ * repeat_);
  if (threads_ == 1 && repeat_ == 1) {
    DeliverOnce(p);
    return;
  }
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;
  std::exception_ptr failure;
  std::vector<std::thread> pool;
  for (int t = 1; t <= threads_; ++t) {
    pool.emplace_back([&, t] {
      SetDeliveringThread(t);
      WaitForSingleObject(go, INFINITE);
      try {
        for (std::int64_t r = 1; r <= repeat_; ++r) {
          p.scenario().DefineForThread("THREAD", std::to_string(t));
          p.scenario().DefineForThread("REPEAT", std::to_string(r));
          DeliverOnce(p);
        }
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      SetDeliveringThread(0);
    });
  }
  SetEvent(go);
  for (std::thread& t : pool) t.join();
  CloseHandle(go);
  if (failure) std::rethrow_exception(failure);
}

void Events::DeliverOnce(Plugin& p) const {
  for (const json::JsonNode& e : list_) {
    if (e.ExistsA("answers")) p.ApplyAnswers(e.GetMemberA("", "answers"));
    if (e.ExistsA("stores")) p.ApplyStores(e.GetMemberA("", "stores"));
    KindOf(e).deliver(p, e, p.scenario().Text(e, "caption"));
    p.Delivered();
  }
}

}  // namespace kestrave::hostsim
