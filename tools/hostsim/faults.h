// A plug-in's faults under the host's eyes. A real host shows the plug-in's fault report (a
// message box) and the process ends; here nobody could close the box. So the plug-in's
// imports of the message boxes and of the ways to end the process are pointed at the host's
// own functions, and an exception nobody handles (an access violation, say) reaches the
// host's top-level filter. A box is answered at once with its default button; the end of the
// process, or the exception, becomes one Fault handed to the host, whose handler says what
// happened and gives the exit code with which the process then ends.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kestrave::hostsim {

struct MessageBoxShown {
  std::string title;   // GBK
  std::string text;    // GBK
  std::string answer;  // the button that answered it: "OK", "Yes" ...
};

struct Fault {
  std::string event;  // the event being delivered, "[2] caption" (GBK)
  std::string entry;  // the export being called, or empty
  bool box = false;   // the process was ended after the message box `shown`
  MessageBoxShown shown;
  std::string what;  // how the process ended, or the exception and where it was raised
};

// The fault line: where the plug-in was, then its fault report and how the process ended, or
// the exception nobody handled.
std::string FaultLine(const Fault& fault);

class Reporter;
// The fault line and, in a JSON report, the fault's record with its fields.
void ShowFault(const Fault& fault, Reporter& report);

class FaultWatch {
 public:
  using BoxObserver = std::function<void(const MessageBoxShown&)>;
  // Returns the exit code for the process.
  using FaultHandler = std::function<UINT(const Fault&)>;

  // Installs the top-level exception filter; one watch at a time.
  FaultWatch();
  ~FaultWatch();
  FaultWatch(const FaultWatch&) = delete;
  FaultWatch& operator=(const FaultWatch&) = delete;

  void OnBox(BoxObserver observer);
  void OnFault(FaultHandler handler);
  // Points the plug-in's imports of the message boxes and of the process's end at the host.
  void Watch(HMODULE plugin);
  // Does the same for the next module named `fileName` as soon as the loader has bound its
  // imports, before its start-up code (DllMain) runs, where the system tells of loads.
  void WatchWhenLoaded(std::wstring fileName);
};

// What the plug-in is doing now on the calling thread, for the fault's report: the event and
// the export called.
void SetFaultEvent(std::string event);
void SetFaultEntry(std::string entry);
// What `thread` is doing: "[2] caption (_OnPrivate)".
std::string FaultEventOf(DWORD thread);
// Ends the run as a fault of what `thread` is doing, described by `what` (a handler that does
// not return, say), from any thread.
[[noreturn]] void EndAsFault(DWORD thread, std::string what);

}  // namespace kestrave::hostsim
