// A module's import table: the entry through which it calls a function of another DLL, and
// how to point that entry elsewhere. The host uses it to watch what a plug-in calls.
#pragma once

#include <windows.h>

namespace kestrave::hostsim {

// The import table entry through which `module` calls the function `name` (imported by name,
// from whichever DLL), or null when it does not import it.
void** FindImport(HMODULE module, const char* name);

// Points an import table entry at `value`; returns what it held.
void* PatchImport(void** entry, void* value);

}  // namespace kestrave::hostsim
