/*
 * Finds the slot through which a loaded module calls an imported function, by walking the import
 * descriptors of its PE image, and swaps the pointer in such a slot.
 */
#include "tools/hostsim/imports.h"

#include <cstring>

namespace kestrave::hostsim {
namespace {

template <class T>
T* At(HMODULE module, DWORD offset) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

}  // namespace

void** FindImport(HMODULE module, const char* name) {
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); d->Name; ++d) {
    // The loader overwrites FirstThunk's entries with addresses, so names are read from the
    // parallel OriginalFirstThunk table where there is one.
    auto* names =
        At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
    auto* entries = At<IMAGE_THUNK_DATA>(module, d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++entries) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
        return reinterpret_cast<void**>(&entries->u1.Function);
    }
  }
  return nullptr;
}

void* PatchImport(void** entry, void* value) {
  DWORD old;
  VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old);
  void* was = *entry;
  *entry = value;
  // The last argument must point somewhere, as VirtualProtect fails when it is null.
  VirtualProtect(entry, sizeof *entry, old, &old);
  return was;
}

}  // namespace kestrave::hostsim
