#include "tools/hostsim/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/hostsim/decode.h"
#include "tools/hostsim/thunks.h"

// An operation's index is also its thunk number, so with fewer thunks OperationAddress would give
// addresses past the last one.
static_assert(kestrave::kHostOperationCount <= KESTRAVE_HOST_THUNK_COUNT,
              "more host operations than thunks");

namespace kestrave::hostsim {
namespace {

Host* current = nullptr;
PerThread<int> deliveringThreads;

// In process 1234 the first directory is named kestrave-1234-0 and the next kestrave-1234-1, so
// parallel runs and successive hosts do not share one.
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

std::string FileNameOf(HMODULE module) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  // n is 0 when the call fails, which makes the name empty.
  std::string name(path, n);
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

void SetDeliveringThread(int number) { deliveringThreads.Mine() = number; }
int DeliveringThread() { return deliveringThreads.Mine(); }

// dataDirectory_ is declared before ownsDataDirectory_ and so initialised first; swapping them in
// the class would make empty() read a string not yet constructed.
Host::Host(std::string dataDirectory)
    : dataDirectory_(std::move(dataDirectory)), ownsDataDirectory_(dataDirectory_.empty()) {
  // A throwing constructor does not run ~Host, so the first host stays registered.
  if (current) throw std::logic_error("one host at a time");
  if (ownsDataDirectory_) dataDirectory_ = MakeDataDirectory();
  current = this;
  answers_ = {
      {"取插件数据目录", dataDirectory_}, {"取插件文件名", "Kestrave.dll"}, {"置文件下载", "1"}};
}

Host::~Host() {
  // The library goes while `current` is still set, so calls it makes during its detach are still
  // answered.
  Unload();
  if (ownsDataDirectory_) {
    DeleteFileA(SettingsFile().c_str());
    // Removes the directory only when it is empty; any file besides the settings file keeps it in
    // place.
    RemoveDirectoryA(dataDirectory_.c_str());
  }
  current = nullptr;
}

bool Host::Load(const wchar_t* path) {
  module_ = LoadLibraryW(path);
  // Set only after the load, so calls made from DllMain still get the default name.
  if (module_) Answer("取插件文件名", FileNameOf(module_));
  return module_ != nullptr;
}

void Host::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

void* Host::FindExport(const char* name) const {
  return module_ ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
}

void* Host::Export(const char* name) const {
  void* fn = FindExport(name);
  if (!fn) throw std::runtime_error(std::string("export missing: ") + name);
  return fn;
}

std::uint32_t Host::OperationAddress(std::size_t index) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&KestraveHostThunks) +
                                    KESTRAVE_HOST_THUNK_SIZE * index);
}

// The plug-in's own operations (callsHost false) are not the host's to offer.
std::string Host::ApiTable() const {
  std::string table = "{";
  for (std::size_t i = 0; i < kHostOperationCount; ++i) {
    if (!kHostOperations[i].callsHost) continue;
    // The length, not i == 0, decides on the comma, because the first operations may have been
    // skipped.
    if (table.size() > 1) table += ',';
    table += '"';
    table += kHostOperations[i].apiName;
    table += "\":";
    table += std::to_string(OperationAddress(i));
  }
  return table + "}";
}

const char* Host::Initialize(const char* table, const char* key) {
  using Fn = const char*(__stdcall*)(const char*, const char*);
  return ExportAs<Fn>("初始化")(table, key);
}

int Host::CallInt(const char* name) { return ExportAs<int(__stdcall*)()>(name)(); }

int Host::CallIntWith(const char* name, const void* record) {
  return ExportAs<int(__stdcall*)(const void*)>(name)(record);
}

const char* Host::OnPluginMessage(const void* record) {
  return ExportAs<const char*(__stdcall*)(const void*)>("_OnPluginMessage")(record);
}

const char* Host::GetTicket(std::uint32_t a, std::uint32_t b, const char* t) {
  using Fn = const char*(__stdcall*)(std::uint32_t, std::uint32_t, const char*);
  return ExportAs<Fn>("_GetTicket")(a, b, t);
}

const char* Host::GetPhoneVefCode(std::uint32_t a, std::uint32_t b, const char* t) {
  using Fn = const char*(__stdcall*)(std::uint32_t, std::uint32_t, const char*);
  return ExportAs<Fn>("_GetPhoneVefCode")(a, b, t);
}

void Host::Answer(const std::string& op, const std::string& text) {
  std::lock_guard lock(mutex_);
  // AnswerFor asks the responders first, so one left here would hide the new text.
  responders_.erase(op);
  answers_[op] = text;
}

void Host::AnswerNull(const std::string& op) {
  std::lock_guard lock(mutex_);
  responders_.erase(op);
  answers_.erase(op);
}

void Host::AnswerWith(const std::string& op, Responder respond) {
  std::lock_guard lock(mutex_);
  answers_.erase(op);
  responders_[op] = std::move(respond);
}

void Host::Observe(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// An answer lives until the calling thread's next call, long enough for the plug-in to copy
// it, even when another thread changes the answers meanwhile.
const char* Host::AnswerFor(const HostCall& call) const {
  // The responder is copied out under the lock and run without it; the mutex is not recursive, so
  // a responder that calls Answer or Calls would otherwise deadlock.
  Responder respond;
  std::string answer;
  {
    std::lock_guard lock(mutex_);
    auto it = responders_.find(call.op);
    if (it != responders_.end()) {
      respond = it->second;
    } else {
      auto fixed = answers_.find(call.op);
      if (fixed == answers_.end()) return nullptr;
      answer = fixed->second;
    }
  }
  if (respond) answer = respond(call);
  // Map nodes do not move when other threads add theirs, so the reference stays good after Mine
  // has released its lock.
  std::string& kept = threadAnswers_.Mine();
  kept = std::move(answer);
  return kept.c_str();
}

const char* Host::AnswerFor(const std::string& op) const {
  return AnswerFor(HostCall{op, {}, {}, 0});
}

void Host::Record(HostCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  // An empty entry keeps words_ in step with calls_, which WordsOf reads by the same index.
  words_.emplace_back();
}

void Host::ActOn(const std::string& op, Action act) {
  std::lock_guard lock(mutex_);
  actions_[op] = std::move(act);
}

std::vector<std::vector<std::uint32_t>> Host::WordsOf(const std::string& op) const {
  std::lock_guard lock(mutex_);
  std::vector<std::vector<std::uint32_t>> out;
  for (std::size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].op == op) out.push_back(words_[i]);
  return out;
}

std::uint64_t Host::Handle(std::size_t index, const std::uint32_t* words) {
  const HostOperationInfo& op = kHostOperations[index];
  const auto* key = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(words[0]));
  HostCall call{std::string(op.apiName), key ? key : "(null)", DecodeArgs(op, words + 1),
                DeliveringThread()};
  Action act;
  {
    std::lock_guard lock(mutex_);
    words_.emplace_back(words, words + StackWordCount(op));
    calls_.push_back(call);
    if (auto it = actions_.find(call.op); it != actions_.end()) act = it->second;
  }
  if (act) act(words);
  const char* answer = AnswerFor(call);
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  if (observer) observer(call, op, answer ? answer : "(null)");
  return ResultValue(op.result, answer);
}

std::vector<HostCall> Host::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<HostCall> Host::CallsOf(const std::string& op) const {
  std::vector<HostCall> out;
  // Calls() returns a copy, so moving out of it leaves the log whole.
  for (HostCall& c : Calls())
    if (c.op == op) out.push_back(std::move(c));
  return out;
}

void Host::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  words_.clear();
}

std::string Host::SettingsFile() const { return dataDirectory_ + "系统配置.ini"; }

void Host::WriteSetting(const char* key, const char* value) const {
  WritePrivateProfileStringA("系统配置", key, value, SettingsFile().c_str());
}

}  // namespace kestrave::hostsim

// Every thunk lands here. Nothing may be thrown back through the assembly frame: a failure
// inside the host ends the process with a message, as a host's own fault would.
extern "C" void KestraveHostDispatch(std::uint32_t slot, const std::uint32_t* words,
                                     kestrave::hostsim::DispatchResult* result) {
  using namespace kestrave;
  // Filled in before any return, since the thunk needs a result on every path.
  result->eax = result->edx = 0;
  result->popBytes = 4;
  if (slot >= kHostOperationCount) {
    std::fprintf(stderr, "hostsim: call of an unknown host operation slot %u\n", slot);
    std::abort();
  }
  // The callee clears the stack: an operation with 3 stack words, key included, pops 12 bytes. A
  // wrong count would shift the caller's stack pointer.
  result->popBytes = 4 * StackWordCount(kHostOperations[slot]);
  try {
    if (!hostsim::current) return;
    const std::uint64_t value = hostsim::current->Handle(slot, words);
    // A 64-bit result is split: 0x0000000100000002 gives EAX 2 and EDX 1.
    result->eax = static_cast<std::uint32_t>(value);
    result->edx = static_cast<std::uint32_t>(value >> 32);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hostsim: host operation failed: %s\n", e.what());
    std::abort();
  }
}
