// A stand-in for the chat-robot host: it loads a plug-in DLL as the host does, hands it an API
// table with an entry for every host operation of the catalogue, records every call with its
// arguments decoded as the host receives them, and answers with texts of its user's choice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/operation_table.h"
#include "tools/hostsim/per_thread.h"
#include "tools/hostsim/records.h"

namespace kestrave::hostsim {

// One call of a host operation. Arguments after the plug-in key, rendered as text (GBK):
// numbers and callback addresses in decimal, texts as they are ("(null)" for a null address),
// a by-reference argument as "&" and the value it points to ("null" for a null address),
// byte runs as "bytes(count)".
struct HostCall {
  std::string op;
  std::string key;
  std::vector<std::string> args;
  int thread = 0;  // the delivering thread that made the call (DeliveringThread)
  bool operator==(const HostCall&) const = default;
};

// The number (1 to n) of the scenario's delivering thread that runs on the calling thread, 0
// on every other thread (the host's own, a download's). A thread sets 0 again before it ends,
// so that a later thread given its id does not take the number over.
void SetDeliveringThread(int number);
int DeliveringThread();

class Host {
 public:
  // Uses `dataDirectory` (ending in a backslash) as the plug-in's data directory, or makes a
  // fresh one under the temporary folder that is removed again when it is left empty.
  explicit Host(std::string dataDirectory = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads the plug-in library (beside the program by default).
  bool Load(const wchar_t* path = L"Kestrave.dll");
  void Unload();
  HMODULE module() const { return module_; }
  // The export's address; throws std::runtime_error when it is missing. Find gives null.
  void* Export(const char* name) const;
  void* FindExport(const char* name) const;
  template <class Fn>
  Fn ExportAs(const char* name) const {
    return reinterpret_cast<Fn>(Export(name));
  }

  // The API table of every operation this host offers, as the host writes it.
  std::string ApiTable() const;
  // The address the table gives for the operation at `index` of kHostOperations.
  static std::uint32_t OperationAddress(std::size_t index);

  // The exports, called by their names as the host calls them.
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

  // The text the operation `op` returns from now on (default: a null text, 0 for numbers;
  // "取插件数据目录" the data directory, "取插件文件名" the plug-in's file name, "置文件下载" 1).
  // For an operation with a number result the text is read as a decimal number.
  void Answer(const std::string& op, const std::string& text);
  // `op` returns a null text (0 for numbers) from now on, also where the host answers by itself.
  void AnswerNull(const std::string& op);
  // Answers `op` with a text made from each call, from now on; safe for calls on many threads.
  using Responder = std::function<std::string(const HostCall&)>;
  void AnswerWith(const std::string& op, Responder respond);

  // Called after every call with the call, its operation and the answer as rendered text.
  using Observer =
      std::function<void(const HostCall&, const HostOperationInfo&, const std::string& answer)>;
  void Observe(Observer observer);

  // Runs `act` on every call of `op` with the raw stack words (key first), after the call is
  // recorded and before it is answered: the host's own work on its arguments, such as
  // storing into a by-reference variable.
  using Action = std::function<void(const std::uint32_t* words)>;
  void ActOn(const std::string& op, Action act);

  std::vector<HostCall> Calls() const;
  // The raw stack words of every call of `op`, the plug-in key first, in the order of the calls.
  std::vector<std::vector<std::uint32_t>> WordsOf(const std::string& op) const;
  // The calls of one operation only.
  std::vector<HostCall> CallsOf(const std::string& op) const;
  void ClearCalls();

  // The plug-in's data directory, ending in a backslash, and its settings file.
  const std::string& DataDirectory() const { return dataDirectory_; }
  std::string SettingsFile() const;
  void WriteSetting(const char* key, const char* value) const;

  // Used by the operations: records the call, answers it and tells the observer.
  void Record(HostCall call);
  const char* AnswerFor(const std::string& op) const;
  const char* AnswerFor(const HostCall& call) const;
  // Handles one call of the operation at `index`; `words` start with the key. Returns the
  // EDX:EAX value for the caller.
  std::uint64_t Handle(std::size_t index, const std::uint32_t* words);

 private:
  int CallInt(const char* name);
  int CallIntWith(const char* name, const void* record);

  HMODULE module_ = nullptr;
  std::string dataDirectory_;
  bool ownsDataDirectory_ = false;
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::vector<std::vector<std::uint32_t>> words_;  // parallel to calls_
  std::map<std::string, Action> actions_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, Responder> responders_;
  Observer observer_;
  mutable PerThread<std::string> threadAnswers_;  // each thread's last answer
};

}  // namespace kestrave::hostsim
