/*
 * Plays the chat host for a plug-in DLL inside the test process: it loads the DLL, calls its
 * exports, and hands it a JSON table with the addresses of the stdcall functions below. When the
 * plug-in calls one of them, the arguments are turned into text and recorded, and text operations
 * then reply with what the test configured. Those functions reach the single live TestHost through
 * `current`, so an instance must exist before they are called, and Load must come before any
 * export is used. One mutex guards the recorded calls, fixed answers and responders.
 */
#include "test_host.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace kestrave::testhost {
namespace {

// The operations are plain functions without an object parameter, so they find their host here.
// The constructor sets it and the destructor clears it; Reply and OpSetDownload use it without a
// null check.
TestHost* current = nullptr;

std::string Num(std::int64_t v) { return std::to_string(v); }
// A null pointer is recorded as "(null)", which keeps it distinct from an empty text in the
// expectations.
std::string Txt(const char* t) { return t ? std::string(t) : std::string("(null)"); }
// Shows a by-reference argument by its value at the time of the call: a variable holding 5 becomes
// "&5", a null pointer "null".
template <class T>
std::string Ref(const T* p) {
  if (!p) return "null";
  std::string out = "&";
  out += std::to_string(*p);
  return out;
}

// Records first and answers second, so a responder already finds its own call in the list. The key
// is stored apart from the arguments, which is why args[0] is the first argument after the key.
// The result is null when nothing was configured for the operation.
const char* Reply(const char* op, const char* key, std::vector<std::string> args) {
  HostCall call{op, Txt(key), std::move(args)};
  current->Record(call);
  return current->AnswerFor(call);
}

// The host's operations, stdcall like the host's own.
const char* __stdcall OpLog(const char* key, const char* msg, std::int32_t fg, std::int32_t bg) {
  return Reply("输出日志", key, {Txt(msg), Num(fg), Num(bg)});
}
const char* __stdcall OpSendFriend(const char* key, std::int64_t robot, std::int64_t to,
                                   const char* msg, std::int64_t* random, std::int32_t* req) {
  return Reply("发送好友消息", key, {Num(robot), Num(to), Txt(msg), Ref(random), Ref(req)});
}
const char* __stdcall OpSendGroup(const char* key, std::int64_t robot, std::int64_t group,
                                  const char* msg, std::int32_t anonymous) {
  return Reply("发送群消息", key, {Num(robot), Num(group), Txt(msg), Num(anonymous)});
}
const char* __stdcall OpFriendFileUrl(const char* key, std::int64_t robot, const char* id,
                                      const char* name) {
  return Reply("取好友文件下载地址", key, {Num(robot), Txt(id), Txt(name)});
}
const char* __stdcall OpGroupFileUrl(const char* key, std::int64_t robot, std::int64_t group,
                                     const char* id, const char* name) {
  return Reply("取群文件下载地址", key, {Num(robot), Num(group), Txt(id), Txt(name)});
}
// Returns a number, so it bypasses Reply: the result is 1 whatever Answer or AnswerWith set for
// this operation. The callback address is recorded but not called.
std::int32_t __stdcall OpSetDownload(const char* key, const char* url, const char* path,
                                     std::uint32_t callback, const char* cookie,
                                     std::int32_t threads) {
  current->Record(
      {"置文件下载", Txt(key), {Txt(url), Txt(path), Num(callback), Txt(cookie), Num(threads)}});
  return 1;
}
const char* __stdcall OpDataDirectory(const char* key) { return Reply("取插件数据目录", key, {}); }
const char* __stdcall OpPluginFileName(const char* key) { return Reply("取插件文件名", key, {}); }

struct Operation {
  const char* name;
  const void* address;
};

// The table passes bare addresses, so nothing checks the types: each function's parameters and
// calling convention must match what the plug-in expects under that name.
const Operation kOperations[] = {
    {"输出日志", reinterpret_cast<const void*>(&OpLog)},
    {"发送好友消息", reinterpret_cast<const void*>(&OpSendFriend)},
    {"发送群消息", reinterpret_cast<const void*>(&OpSendGroup)},
    {"取好友文件下载地址", reinterpret_cast<const void*>(&OpFriendFileUrl)},
    {"取群文件下载地址", reinterpret_cast<const void*>(&OpGroupFileUrl)},
    {"置文件下载", reinterpret_cast<const void*>(&OpSetDownload)},
    {"取插件数据目录", reinterpret_cast<const void*>(&OpDataDirectory)},
    {"取插件文件名", reinterpret_cast<const void*>(&OpPluginFileName)},
};

// Process id and counter keep directories apart, as in "kestrave-1234-0\". The trailing backslash
// is needed because file names are appended directly.
std::string MakeDataDirectory() {
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = temp;
  dir += "kestrave-";
  dir += std::to_string(GetCurrentProcessId());
  dir += '-';
  dir += std::to_string(counter++);
  dir += '\\';
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

}  // namespace

// The sender comes first here, whereas GroupMessage takes the robot first. Both records keep the
// robot at offset 8, but the text sits at 68 here and at 76 there.
HostRecord<128> PrivateMessage(std::int64_t from, std::int64_t robot, const char* text) {
  HostRecord<128> r;
  r.SetI64(0, from);
  r.SetI64(8, robot);
  r.SetPointer(68, text);
  return r;
}

HostRecord<120> GroupMessage(std::int64_t robot, std::int64_t group, const char* text) {
  HostRecord<120> r;
  r.SetI64(8, robot);
  r.SetI64(24, group);
  r.SetPointer(76, text);
  return r;
}

TestHost::TestHost() : dataDirectory_(MakeDataDirectory()) {
  if (current) throw std::logic_error("one test host at a time");
  current = this;
  // Both answers are set before any DLL is loaded, so the plug-in can ask for its directory and
  // file name from its first call on.
  answers_["取插件数据目录"] = dataDirectory_;
  answers_["取插件文件名"] = "Kestrave.dll";
}

// Unloads while `current` still points here, so calls the DLL makes on its way out find their
// host. The settings file goes before the directory because RemoveDirectoryA only removes an empty
// one.
TestHost::~TestHost() {
  Unload();
  DeleteFileA(SettingsFile().c_str());
  RemoveDirectoryA(dataDirectory_.c_str());
  current = nullptr;
}

bool TestHost::Load(const wchar_t* path) {
  module_ = LoadLibraryW(path);
  return module_ != nullptr;
}

// Clearing module_ makes a second call do nothing, which the destructor relies on after an
// explicit Unload.
void TestHost::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

// Throws both when no module is loaded and when the name is not exported, so callers never receive
// null.
void* TestHost::Export(const char* name) const {
  FARPROC fn = module_ ? GetProcAddress(module_, name) : nullptr;
  if (!fn) throw std::runtime_error(std::string("export missing: ") + name);
  return reinterpret_cast<void*>(fn);
}

std::string TestHost::ApiTable() const {
  std::string table = "{";
  for (const Operation& op : kOperations) {
    // A size above 1 means an entry already follows the brace. Addresses are written in decimal,
    // giving for example {"a":4198400,"b":4198464}.
    if (table.size() > 1) table += ',';
    table += '"';
    table += op.name;
    table += "\":";
    table += std::to_string(reinterpret_cast<std::uintptr_t>(op.address));
  }
  return table + "}";
}

const char* TestHost::Initialize(const char* table, const char* key) {
  using Fn = const char*(__stdcall*)(const char*, const char*);
  return ExportAs<Fn>(("初始化"))(table, key);
}

int TestHost::CallInt(const char* name) { return ExportAs<int(__stdcall*)()>(name)(); }

int TestHost::CallIntWith(const char* name, const void* record) {
  return ExportAs<int(__stdcall*)(const void*)>(name)(record);
}

const char* TestHost::OnPluginMessage(const void* record) {
  return ExportAs<const char*(__stdcall*)(const void*)>("_OnPluginMessage")(record);
}

const char* TestHost::GetTicket(std::uint32_t a, std::uint32_t b, const char* t) {
  using Fn = const char*(__stdcall*)(std::uint32_t, std::uint32_t, const char*);
  return ExportAs<Fn>(("_GetTicket"))(a, b, t);
}

const char* TestHost::GetPhoneVefCode(std::uint32_t a, std::uint32_t b, const char* t) {
  using Fn = const char*(__stdcall*)(std::uint32_t, std::uint32_t, const char*);
  return ExportAs<Fn>(("_GetPhoneVefCode"))(a, b, t);
}

void TestHost::Answer(const std::string& op, const std::string& text) {
  std::lock_guard lock(mutex_);
  answers_[op] = text;
}

// A responder takes precedence over a fixed answer for the same operation, whichever was set
// first.
void TestHost::AnswerWith(const std::string& op, Responder respond) {
  std::lock_guard lock(mutex_);
  responders_[op] = std::move(respond);
}

// A made answer lives in the calling thread until its next call, long enough for the plug-in
// to copy it.
const char* TestHost::AnswerFor(const HostCall& call) const {
  // The responder is copied under the lock but run outside it, so it may itself call methods that
  // take the same lock.
  Responder respond;
  {
    std::lock_guard lock(mutex_);
    auto it = responders_.find(call.op);
    if (it != responders_.end()) respond = it->second;
  }
  if (!respond) return AnswerFor(call.op);
  thread_local std::string answer;
  answer = respond(call);
  return answer.c_str();
}

// Null means no answer was set, unlike a configured empty text. The pointer refers to the stored
// string, so it holds only until that operation's answer is set again; answers added for other
// operations do not move it.
const char* TestHost::AnswerFor(const std::string& op) const {
  std::lock_guard lock(mutex_);
  auto it = answers_.find(op);
  return it == answers_.end() ? nullptr : it->second.c_str();
}

void TestHost::Record(HostCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<HostCall> TestHost::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Works on the copy Calls returns, so moving entries out leaves the record intact. The order of
// the calls is kept.
std::vector<HostCall> TestHost::CallsOf(const std::string& op) const {
  std::vector<HostCall> out;
  for (HostCall& c : Calls())
    if (c.op == op) out.push_back(std::move(c));
  return out;
}

void TestHost::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::string TestHost::SettingsFile() const { return dataDirectory_ + "系统配置.ini"; }

// The file is created by the first write, and a null value removes the key.
void TestHost::WriteSetting(const char* key, const char* value) const {
  WritePrivateProfileStringA("系统配置", key, value, SettingsFile().c_str());
}

}  // namespace kestrave::testhost
