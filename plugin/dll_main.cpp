// Module start-up and tear-down.
#include <windows.h>

#include "plugin/fault_report.h"
#include "plugin/module.h"
#include "plugin/transfer_state.h"

// Stopping runs in the reverse order of starting. GuardExport covers the start, so an exception
// there becomes a fault report instead of leaving DllMain.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      kestrave::GuardExport([] {
        kestrave::StartModule();
        kestrave::StartTransferState();
      });
      break;
    case DLL_PROCESS_DETACH:
      kestrave::StopTransferState();
      kestrave::StopModule();
      break;
    default:
      break;
  }
  return TRUE;
}
