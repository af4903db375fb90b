#include "tools/hostsim/faults.h"

#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "tools/hostsim/imports.h"
#include "tools/hostsim/report.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::mutex mutex;
FaultWatch* active = nullptr;
FaultWatch::BoxObserver boxObserver;
FaultWatch::FaultHandler faultHandler;
// What each thread that delivers events is doing; a thread that delivers none (a download's,
// say) counts as doing what was announced last.
struct Doing {
  std::string event, entry;
  std::optional<MessageBoxShown> lastBox;
};
std::map<DWORD, Doing> doing;
Doing* latest = nullptr;
Doing nothing;

// Under the lock.
Doing& DoingOf(DWORD thread) {
  auto it = doing.find(thread);
  return it != doing.end() ? it->second : latest ? *latest : nothing;
}
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::atomic<DWORD> faultingThread{0};
std::wstring awaitedModule;  // WatchWhenLoaded's file name
void* loadCookie = nullptr;

// The buttons of each box type, in order; MB_DEFBUTTONn picks the default among them.
struct Button {
  int id;
  const char* name;
};
struct BoxType {
  UINT type;
  // Types with fewer than three buttons leave null names at the end, which DefaultButton uses to
  // detect a button that does not exist.
  Button buttons[3];
};
constexpr BoxType kBoxTypes[] = {
    {MB_OK, {{IDOK, "OK"}}},
    {MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
    {MB_ABORTRETRYIGNORE, {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}},
    {MB_YESNOCANCEL, {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}},
    {MB_YESNO, {{IDYES, "Yes"}, {IDNO, "No"}}},
    {MB_RETRYCANCEL, {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}},
    {MB_CANCELTRYCONTINUE,
     {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try again"}, {IDCONTINUE, "Continue"}}},
};

Button DefaultButton(UINT type) {
  for (const BoxType& t : kBoxTypes) {
    if (t.type != (type & MB_TYPEMASK)) continue;
    // MB_DEFBUTTON1 to 4 are 0, 0x100, 0x200 and 0x300, so the shift gives an index from 0.
    // MB_YESNO with MB_DEFBUTTON2 gives 1, "No"; with MB_DEFBUTTON3 it gives 2, which has no name,
    // and falls back to "Yes". The test n < 3 must come first to keep the index inside the array.
    const UINT n = (type & MB_DEFMASK) >> 8;
    return n < 3 && t.buttons[n].name ? t.buttons[n] : t.buttons[0];
  }
  return {IDOK, "OK"};
}

int ShowBox(std::string title, std::string text, UINT type) {
  const Button button = DefaultButton(type);
  MessageBoxShown shown{std::move(title), std::move(text), button.name};
  FaultWatch::BoxObserver observer;
  {
    std::lock_guard lock(mutex);
    DoingOf(GetCurrentThreadId()).lastBox = shown;
    observer = boxObserver;
  }
  if (observer) observer(shown);
  return button.id;
}

// MessageBox accepts null for its texts, but building a std::string from null is undefined, so
// null becomes an empty text.
std::string Narrow(const char* text) { return text ? text : ""; }
std::string Narrow(const wchar_t* text) { return text ? WideToGbk(text) : std::string(); }

int WINAPI BoxA(HWND, LPCSTR text, LPCSTR title, UINT type) {
  return ShowBox(Narrow(title), Narrow(text), type);
}
int WINAPI BoxW(HWND, LPCWSTR text, LPCWSTR title, UINT type) {
  return ShowBox(Narrow(title), Narrow(text), type);
}
int WINAPI BoxExA(HWND, LPCSTR text, LPCSTR title, UINT type, WORD) {
  return ShowBox(Narrow(title), Narrow(text), type);
}
int WINAPI BoxExW(HWND, LPCWSTR text, LPCWSTR title, UINT type, WORD) {
  return ShowBox(Narrow(title), Narrow(text), type);
}

// Hands the fault of `thread` to the handler once and ends the process with the code it gives.
// A fault on another thread meanwhile waits for that end; one inside the handler ends at once.
[[noreturn]] void Raise(Fault fault, DWORD thread = GetCurrentThreadId()) {
  DWORD expected = 0;
  if (!faultingThread.compare_exchange_strong(expected, GetCurrentThreadId())) {
    if (expected == GetCurrentThreadId()) TerminateProcess(GetCurrentProcess(), 4);
    for (;;) Sleep(INFINITE);
  }
  FaultWatch::FaultHandler handler;
  {
    std::lock_guard lock(mutex);
    const Doing& d = DoingOf(thread);
    fault.event = d.event;
    fault.entry = d.entry;
    handler = faultHandler;
  }
  const UINT code = handler ? handler(fault) : 4;
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

// The process ended by the plug-in, after the last message box when one was shown.
[[noreturn]] void Ended(std::string what) {
  Fault fault;
  {
    std::lock_guard lock(mutex);
    if (const Doing& d = DoingOf(GetCurrentThreadId()); d.lastBox) {
      fault.box = true;
      fault.shown = *d.lastBox;
    }
  }
  fault.what = std::move(what);
  Raise(std::move(fault));
}

std::string ExitCodeText(UINT code) {
  // Shown as a signed number, so an exit code of 0xFFFFFFFF reads as -1.
  return Cat("with exit code ", std::to_string(static_cast<int>(code)));
}

void WINAPI OnExitProcess(UINT code) { Ended(Cat("ExitProcess ", ExitCodeText(code))); }

BOOL WINAPI OnTerminateProcess(HANDLE process, UINT code) {
  // The plug-in may name its own process by the pseudo handle or by a real one, so the ids are
  // compared too. Ending another process is passed on to the system.
  if (process != GetCurrentProcess() && GetProcessId(process) != GetCurrentProcessId())
    return TerminateProcess(process, code);
  Ended(Cat("TerminateProcess ", ExitCodeText(code)));
}

void __cdecl OnExit(int code) { Ended(Cat("exit ", ExitCodeText(static_cast<UINT>(code)))); }
void __cdecl OnAbort() { Ended("abort (the C++ runtime's std::terminate ends here)"); }

struct Replacement {
  const char* name;
  void* function;
};
// The functions are stored as void*, so the compiler cannot check them: each must have the exact
// parameters and calling convention of the import it replaces.
const Replacement kReplacements[] = {
    {"MessageBoxA", reinterpret_cast<void*>(&BoxA)},
    {"MessageBoxW", reinterpret_cast<void*>(&BoxW)},
    {"MessageBoxExA", reinterpret_cast<void*>(&BoxExA)},
    {"MessageBoxExW", reinterpret_cast<void*>(&BoxExW)},
    {"ExitProcess", reinterpret_cast<void*>(&OnExitProcess)},
    {"TerminateProcess", reinterpret_cast<void*>(&OnTerminateProcess)},
    {"exit", reinterpret_cast<void*>(&OnExit)},
    {"_exit", reinterpret_cast<void*>(&OnExit)},
    {"abort", reinterpret_cast<void*>(&OnAbort)},
};

struct ExceptionName {
  DWORD code;
  const char* name;
};
constexpr ExceptionName kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "an access violation"},
    {EXCEPTION_STACK_OVERFLOW, "a stack overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "an integer division by zero"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "an illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "a privileged instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "a page that could not be read in"},
    {EXCEPTION_BREAKPOINT, "a breakpoint"},
};

std::string Hex(std::uintptr_t value) {
  // "0x", eight digits and the terminator take 11 characters. The cast keeps the low 32 bits.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// "EchoPlugin.dll+0x00001234" for an address inside a module.
std::string Where(const void* address) {
  HMODULE module = nullptr;
  // The flags make the call take the pointer as an address, not a name, and leave the module's
  // reference count alone, so there is nothing to release.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return "outside every module";
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring_view name(path, n);
  if (const std::size_t slash = name.find_last_of(L"\\/"); slash != name.npos)
    name.remove_prefix(slash + 1);
  // The offset from the module's base stays the same wherever the module is loaded, so reports
  // from different runs can be compared.
  return Cat(
      "in ", WideToGbk(name), "+",
      Hex(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module)));
}

std::string Describe(const EXCEPTION_RECORD& r) {
  std::string name = Cat("exception ", Hex(r.ExceptionCode));
  for (const ExceptionName& e : kExceptionNames)
    if (e.code == r.ExceptionCode) name = Cat(e.name, " (", name, ")");
  // For an access violation the first parameter is the kind of access (0 read, 1 write, 8 execute)
  // and the second the address. A write to address 16 reads "an access violation (exception
  // 0xC0000005) writing address 0x00000010", followed by the place of the instruction.
  if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2) {
    const char* how = r.ExceptionInformation[0] == 8   ? " executing "
                      : r.ExceptionInformation[0] == 1 ? " writing "
                                                       : " reading ";
    name += Cat(how, "address ", Hex(r.ExceptionInformation[1]));
  }
  return Cat(name, " at ", Hex(reinterpret_cast<std::uintptr_t>(r.ExceptionAddress)), " ",
             Where(r.ExceptionAddress));
}

// Needs no return value because Raise does not return. Unlike Ended it leaves `box` false: an
// earlier message box is not taken for the report of an exception.
LONG WINAPI Unhandled(EXCEPTION_POINTERS* pointers) {
  Fault fault;
  fault.what = Describe(*pointers->ExceptionRecord);
  Raise(std::move(fault));
}

void PatchImports(HMODULE module) {
  for (const Replacement& r : kReplacements)
    if (void** entry = FindImport(module, r.name)) PatchImport(entry, r.function);
}

// The loader's notice of a module loaded: its imports are bound, its DllMain not yet called.
struct LoadedModule {
  // The fields follow the layout of the loader's own notification data, so their order and types
  // must not change.
  ULONG flags;
  const UNICODE_STRING* fullName;
  const UNICODE_STRING* baseName;
  void* base;
  ULONG size;
};
using LoadNotice = void(CALLBACK*)(ULONG reason, const LoadedModule* module, void* context);
using RegisterLoadNotice = LONG(NTAPI*)(ULONG flags, LoadNotice notice, void* context,
                                        void** cookie);
using UnregisterLoadNotice = LONG(NTAPI*)(void* cookie);
constexpr ULONG kModuleLoaded = 1;

void CALLBACK OnModuleLoaded(ULONG reason, const LoadedModule* module, void*) {
  if (reason != kModuleLoaded || !module->baseName) return;
  // Length counts bytes, hence the division: "a.dll" has Length 10 and 5 characters.
  const std::wstring_view name(module->baseName->Buffer, module->baseName->Length / 2);
  {
    std::lock_guard lock(mutex);
    // The loader gives the base name, so the awaited name must carry no directory; letter case is
    // ignored. Clearing it after a match limits the patching to one load.
    if (awaitedModule.empty() ||
        CompareStringOrdinal(name.data(), static_cast<int>(name.size()), awaitedModule.data(),
                             static_cast<int>(awaitedModule.size()), TRUE) != CSTR_EQUAL)
      return;
    awaitedModule.clear();
  }
  PatchImports(static_cast<HMODULE>(module->base));
}

template <class Fn>
Fn NtdllFunction(const char* name) {
  // Gives null when the system lacks the function, so callers test the result; without load
  // notices WatchWhenLoaded has no effect and the rest still works.
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

}  // namespace

FaultWatch::FaultWatch() {
  std::lock_guard lock(mutex);
  // Thrown before anything is changed, so a refused second watch leaves the first one intact.
  if (active) throw std::logic_error("one fault watch at a time");
  active = this;
  previousFilter = SetUnhandledExceptionFilter(&Unhandled);
  if (auto reg = NtdllFunction<RegisterLoadNotice>("LdrRegisterDllNotification"))
    reg(0, &OnModuleLoaded, nullptr, &loadCookie);
}

FaultWatch::~FaultWatch() {
  if (auto unreg = NtdllFunction<UnregisterLoadNotice>("LdrUnregisterDllNotification");
      unreg && loadCookie)
    unreg(loadCookie);
  loadCookie = nullptr;
  SetUnhandledExceptionFilter(previousFilter);
  std::lock_guard lock(mutex);
  active = nullptr;
  boxObserver = nullptr;
  faultHandler = nullptr;
  awaitedModule.clear();
  doing.clear();
  latest = nullptr;
}

void FaultWatch::OnBox(BoxObserver observer) {
  std::lock_guard lock(mutex);
  boxObserver = std::move(observer);
}

void FaultWatch::OnFault(FaultHandler handler) {
  std::lock_guard lock(mutex);
  faultHandler = std::move(handler);
}

void FaultWatch::Watch(HMODULE plugin) { PatchImports(plugin); }

void FaultWatch::WatchWhenLoaded(std::wstring fileName) {
  std::lock_guard lock(mutex);
  // One name is awaited at a time: a later call replaces it. It must be set before the module is
  // loaded.
  awaitedModule = std::move(fileName);
}

// A box belongs to the event that showed it: a later end of the process is not its report.
void SetFaultEvent(std::string event) {
  std::lock_guard lock(mutex);
  latest = &doing[GetCurrentThreadId()];
  *latest = Doing{std::move(event), {}, {}};
}

void SetFaultEntry(std::string entry) {
  std::lock_guard lock(mutex);
  latest = &doing[GetCurrentThreadId()];
  latest->entry = std::move(entry);
}

std::string FaultEventOf(DWORD thread) {
  std::lock_guard lock(mutex);
  const Doing& d = DoingOf(thread);
  return d.entry.empty() ? d.event : Cat(d.event, " (", d.entry, ")");
}

std::string FaultLine(const Fault& f) {
  const std::string where = Cat(f.event, f.entry.empty() ? "" : Cat(" (", f.entry, ")"));
  const std::string what =
      f.box ? Cat("message box \"", f.shown.title, "\": ", OneLine(f.shown.text), "; then ", f.what)
            : f.what;
  return Cat("hostsim: FAULT during ", where, ": ", what);
}

void EndAsFault(DWORD thread, std::string what) {
  Fault fault;
  fault.what = std::move(what);
  Raise(std::move(fault), thread);
}

void ShowFault(const Fault& f, Reporter& report) {
  report.Emit("fault", FaultLine(f),
              {TextField("event", f.event), TextField("entry", f.entry),
               TextField("title", f.box ? f.shown.title : ""),
               TextField("text", f.box ? f.shown.text : ""), TextField("end", f.what)});
}

}  // namespace kestrave::hostsim
