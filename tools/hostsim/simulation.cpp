#include "tools/hostsim/simulation.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "json/json.h"
#include "tools/hostsim/decode.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

constexpr const char* kFriendFileAddress = "取好友文件下载地址";
constexpr const char* kGroupFileAddress = "取群文件下载地址";
constexpr const char* kDownload = "置文件下载";
constexpr const char* kSendFriend = "发送好友消息";
constexpr const char* kSendGroup = "发送群消息";
constexpr const char* kLog = "输出日志";

// Reading stops at the first character that is no digit; a text without a number gives 0, and one
// out of range gives the nearest 64-bit limit.
std::int64_t Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The callback's form is this host's: the path written and 1 for success, 0 for failure.
using DownloadCallback = void(__stdcall*)(const char* path, std::int32_t ok);

}  // namespace

Simulation::Simulation(Host& host, Reporter& report) : host_(host), report_(report) {
  host_.Observe([this](const HostCall& call, const HostOperationInfo& op,
                       const std::string& answer) { Report(call, op, answer); });
  // Friend files: robot, id, name; group files: robot, group, id, name.
  host_.AnswerWith(kFriendFileAddress, [this](const HostCall& c) { return AddressOf(c.args[1]); });
  host_.AnswerWith(kGroupFileAddress, [this](const HostCall& c) { return AddressOf(c.args[2]); });
  host_.AnswerWith(kDownload, [this](const HostCall& c) { return StartDownload(c); });
}

// Downloads call back into the plug-in, so they end before the host goes.
Simulation::~Simulation() {
  // Waiting comes first because Finished still uses this object, and host calls made from a
  // plug-in callback should still find the observer.
  downloads_.Wait();
  // The observer captures this object, so the host must not keep it any longer.
  host_.Observe(nullptr);
}

void Simulation::SetKey(std::string key) {
  std::lock_guard lock(mutex_);
  key_ = std::move(key);
}

void Simulation::AddFile(const std::string& id, const std::string& url) {
  std::lock_guard lock(mutex_);
  // Adding an id again replaces its earlier address.
  files_[id] = url;
}

std::vector<SentMessage> Simulation::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// The address is copied under the lock and the JSON built after it is released. An unknown id is
// reported as a note and answered with an empty object, so the plug-in sees an answer without
// "downloadurl".
std::string Simulation::AddressOf(const std::string& id) {
  std::string url;
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(id);
    if (it == files_.end()) {
      report_.Emit("note", Cat("  host: no file with the id \"", id, "\""), {TextField("id", id)});
      return "{}";
    }
    url = it->second;
  }
  json::JsonObject answer;
  answer.ResetA();
  answer.SetStringA("downloadurl", url);
  return answer.ToJsonA();
}

void Simulation::SetStores(const HostOperationInfo& op, std::vector<StoredValue> values) {
  std::vector<StoredValue> merged;
  {
    std::lock_guard lock(mutex_);
    std::vector<StoredValue>& now = stores_[std::string(op.apiName)];
    for (StoredValue& v : values) {
      const auto same = std::find_if(
          now.begin(), now.end(), [&v](const StoredValue& w) { return w.argument == v.argument; });
      if (same != now.end()) {
        *same = std::move(v);
      } else {
        now.push_back(std::move(v));
      }
    }
    std::sort(now.begin(), now.end(),
              [](const StoredValue& a, const StoredValue& b) { return a.argument < b.argument; });
    merged = now;
  }
  host_.ActOn(std::string(op.apiName),
              [this, &op, merged = std::move(merged)](const std::uint32_t* words) {
                stored_.Mine() = Store(op, merged, words);
              });
}

// The download starts once the call has been reported, so the lines keep their order.
std::string Simulation::StartDownload(const HostCall& call) {
  // Only remembered here; Report takes the copy up on the same thread.
  pending_.Mine() = call;
  // Given before the transfer begins, so it says nothing of its success, which the plug-in learns
  // through the callback.
  return "1";
}

void Simulation::Finished(const DownloadResult& r, std::uint32_t callback) {
  if (r.ok) {
    report_.Emit("download",
                 Cat("  download done: ", r.path, " (", std::to_string(r.bytes), " bytes)"),
                 {TextField("url", r.url), TextField("path", r.path), BoolField("ok", true),
                  NumberField("bytes", static_cast<long long>(r.bytes))});
  } else {
    report_.Emit("download", Cat("  download failed: ", r.url, ": ", r.error),
                 {TextField("url", r.url), TextField("path", r.path), BoolField("ok", false),
                  TextField("error", r.error)});
  }
  // An address of 0 means that no callback was given; the result has been reported all the same.
  if (callback == 0) return;
  report_.Emit(
      "callback",
      Cat("  callback ", std::to_string(callback), "(\"", r.path, "\", ", r.ok ? "1" : "0", ")"),
      {NumberField("address", callback), TextField("path", r.path), BoolField("ok", r.ok)});
  // The path pointer belongs to `r` and is valid no longer than it, so the plug-in must copy a
  // path it wants to keep.
  reinterpret_cast<DownloadCallback>(static_cast<std::uintptr_t>(callback))(r.path.c_str(),
                                                                            r.ok ? 1 : 0);
}

void Simulation::Report(const HostCall& call, const HostOperationInfo& op,
                        const std::string& answer) {
  report_.Emit("call", Cat("  -> ", call.op, "(", DisplayArgs(op, call.args), ") = ", answer),
               {TextField("op", call.op), TextField("key", call.key), ListField("args", call.args),
                TextField("answer", answer)});
  std::vector<std::string>& stored = stored_.Mine();
  for (const std::string& line : stored)
    report_.Emit("store", Cat("     host stores ", line),
                 {TextField("op", call.op), TextField("stored", line)});
  // Emptied so that the next call on this thread does not print these lines again.
  stored.clear();
  {
    std::lock_guard lock(mutex_);
    // A wrong key is only noted; the call is handled like any other.
    if (call.key != key_)
      report_.Emit("note", Cat("  note: called with the key \"", call.key, "\", not the plug-in's"),
                   {TextField("wrongKey", call.key)});
  }
  const bool toFriend = call.op == kSendFriend, toGroup = call.op == kSendGroup;
  if (toFriend || toGroup) {
    // Both send operations pass robot, target and text in this order.
    SentMessage m{toGroup, Number(call.args[0]), Number(call.args[1]), call.args[2]};
    report_.Emit("chat",
                 Cat("  [chat] robot ", call.args[0], toGroup ? " -> group " : " -> friend ",
                     call.args[1], ": ", m.text),
                 {TextField("chat", toGroup ? "group" : "friend"), NumberField("robot", m.robot),
                  NumberField("to", m.target), TextField("text", m.text)});
    std::lock_guard lock(mutex_);
    // Moved last, since the report above still reads the message.
    messages_.push_back(std::move(m));
  } else if (call.op == kLog) {
    report_.Emit("log", Cat("  [log] ", call.args[0]), {TextField("text", call.args[0])});
  }
  std::optional<HostCall>& pending = pending_.Mine();
  if (pending) {
    // Taken out as a plain number because the lambda may run after `pending` has been cleared.
    const std::uint32_t callback = std::strtoul(pending->args[2].c_str(), nullptr, 10);
    downloads_.Start(pending->args[0], pending->args[1],
                     [this, callback](const DownloadResult& r) { Finished(r, callback); });
    // Without this the next call on the thread would start the same download again.
    pending.reset();
  }
}

}  // namespace kestrave::hostsim
