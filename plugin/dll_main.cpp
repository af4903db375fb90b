// Module start-up and tear-down.
#include <windows.h>

#include "plugin/fault_report.h"
#include "plugin/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      kestrave::GuardExport([] { kestrave::StartModule(); });
      break;
    case DLL_PROCESS_DETACH:
      kestrave::StopModule();
      break;
    default:
      break;
  }
  return TRUE;
}
