// Linked only into KestraveTest.dll: an export that makes the settings window hand the folder
// it would open to the test instead of the system's file manager, so that tests see the call
// without a file manager window. Kestrave.dll has no such export.
#include <atomic>
#include <string>

#include "plugin/dll_export.h"
#include "settings/settings_window.h"

namespace {

using TestOpener = int(__stdcall*)(const char* folder);
std::atomic<TestOpener> testOpener{nullptr};

bool OpenThroughTest(const std::string& folder) { return testOpener.load()(folder.c_str()) != 0; }

}  // namespace

extern "C" void __stdcall KsTestOpenFoldersWith(TestOpener opener) {
  testOpener = opener;
  kestrave::SetFolderOpenerForTests(opener ? &OpenThroughTest : nullptr);
}

KESTRAVE_EXPORT_AS("KestraveTestOpenFoldersWith", KsTestOpenFoldersWith, 4);
