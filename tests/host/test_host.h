// A stand-in for the chat-robot host: it loads Kestrave.dll as the host does, hands it an API
// table of its own stdcall operations, records every call into it with the arguments as the
// host receives them, and answers with texts the test chooses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrave::testhost {

// One call of a host operation. Arguments after the plug-in key, rendered as text: numbers in
// decimal, texts as they are (GBK), a by-reference argument as "&" and the value it points to
// ("null" for a null address).
struct HostCall {
  std::string op;
  std::string key;
  std::vector<std::string> args;
  bool operator==(const HostCall&) const = default;
};

// A host record built byte for byte.
template <std::size_t N>
struct HostRecord {
  alignas(8) unsigned char bytes[N] = {};
  void SetI64(std::size_t offset, std::int64_t v) { std::memcpy(bytes + offset, &v, 8); }
  void SetI32(std::size_t offset, std::int32_t v) { std::memcpy(bytes + offset, &v, 4); }
  void SetPointer(std::size_t offset, const void* p) { std::memcpy(bytes + offset, &p, 4); }
};

// A private message whose sender, robot and text stand at the host's offsets.
HostRecord<128> PrivateMessage(std::int64_t from, std::int64_t robot, const char* text);
// A group message whose robot, group and text stand at the host's offsets.
HostRecord<120> GroupMessage(std::int64_t robot, std::int64_t group, const char* text);

class TestHost {
 public:
  TestHost();  // makes a fresh data directory
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Loads the plug-in library (beside the test program by default) and finds its exports.
  bool Load(const wchar_t* path = L"Kestrave.dll");
  void Unload();
  HMODULE module() const { return module_; }
  void* Export(const char* name) const;
  template <class Fn>
  Fn ExportAs(const char* name) const {
    return reinterpret_cast<Fn>(Export(name));
  }

  // The API table of every operation this host offers, as the host writes it.
  std::string ApiTable() const;

  // The exports, called as the host calls them.
  const char* Initialize(const char* table, const char* key);
  const char* Initialize() { return Initialize(ApiTable().c_str(), "test-key"); }
  int AppStart() { return CallInt("_AppStart"); }
  int AppEnd() { return CallInt("_AppEnd"); }
  int AppUnload() { return CallInt("_AppUnload"); }
  int ControlPanel() { return CallInt("_ControlPanel"); }
  int OnPrivate(const void* record) { return CallIntWith("_OnPrivate", record); }
  int OnGroup(const void* record) { return CallIntWith("_OnGroup", record); }
  int OnGuildPush(const void* record) { return CallIntWith("_OnGuildPush", record); }
  int OnEvent(const void* record) { return CallIntWith("_OnEvent", record); }
  const char* OnPluginMessage(const void* record);
  const char* GetTicket(std::uint32_t a, std::uint32_t b, const char* t);
  const char* GetPhoneVefCode(std::uint32_t a, std::uint32_t b, const char* t);

  // The text the operation `op` returns from now on (default: a null text; for
  // "取插件数据目录" the data directory).
  void Answer(const std::string& op, const std::string& text);
  // Answers `op` with a text made from each call, from now on; safe for calls on many threads.
  using Responder = std::function<std::string(const HostCall&)>;
  void AnswerWith(const std::string& op, Responder respond);
  std::vector<HostCall> Calls() const;
  // The calls of one operation only.
  std::vector<HostCall> CallsOf(const std::string& op) const;
  void ClearCalls();

  // The plug-in's data directory, ending in a backslash, and its settings file.
  const std::string& DataDirectory() const { return dataDirectory_; }
  std::string SettingsFile() const;
  void WriteSetting(const char* key, const char* value) const;

  // Used by the host's operations.
  void Record(HostCall call);
  const char* AnswerFor(const std::string& op) const;
  const char* AnswerFor(const HostCall& call) const;

 private:
  int CallInt(const char* name);
  int CallIntWith(const char* name, const void* record);

  HMODULE module_ = nullptr;
  std::string dataDirectory_;
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, Responder> responders_;
};

}  // namespace kestrave::testhost
