#include "tools/hostsim/heap_frees.h"

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kestrave::hostsim {
namespace {

using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

std::mutex mutex;
std::map<const void*, int> generations;
std::map<std::pair<const void*, int>, int> frees;
HeapAllocFn originalAlloc = nullptr;
HeapFreeFn originalFree = nullptr;

LPVOID WINAPI WatchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  LPVOID block = originalAlloc(heap, flags, size);
  if (heap == GetProcessHeap() && block) {
    std::lock_guard lock(mutex);
    ++generations[block];
  }
  return block;
}

BOOL WINAPI WatchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  if (heap == GetProcessHeap() && block) {
    std::lock_guard lock(mutex);
    ++frees[{block, generations[block]}];
  }
  return originalFree(heap, flags, block);
}

template <class T>
T* At(HMODULE module, DWORD offset) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

// The import table entry through which `module` calls `name`, found by its import name.
void** FindImport(HMODULE module, const char* name) {
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); d->Name; ++d) {
    auto* names =
        At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
    auto* entries = At<IMAGE_THUNK_DATA>(module, d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
        return reinterpret_cast<void**>(&entries->u1.Function);
    }
  }
  throw std::runtime_error(std::string("the module does not import ") + name);
}

void Patch(void** entry, void* value) {
  DWORD old;
  VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old);
  *entry = value;
  VirtualProtect(entry, sizeof *entry, old, &old);
}

}  // namespace

HeapFreeCounter::HeapFreeCounter(HMODULE module)
    : allocEntry_(FindImport(module, "HeapAlloc")), freeEntry_(FindImport(module, "HeapFree")) {
  if (originalFree) throw std::logic_error("one heap-free counter at a time");
  originalAlloc_ = *allocEntry_;
  originalFree_ = *freeEntry_;
  originalAlloc = reinterpret_cast<HeapAllocFn>(originalAlloc_);
  originalFree = reinterpret_cast<HeapFreeFn>(originalFree_);
  Patch(allocEntry_, reinterpret_cast<void*>(&WatchedHeapAlloc));
  Patch(freeEntry_, reinterpret_cast<void*>(&WatchedHeapFree));
}

HeapFreeCounter::~HeapFreeCounter() {
  Patch(allocEntry_, originalAlloc_);
  Patch(freeEntry_, originalFree_);
  originalAlloc = nullptr;
  originalFree = nullptr;
  std::lock_guard lock(mutex);
  generations.clear();
  frees.clear();
}

HeapFreeCounter::Block HeapFreeCounter::Track(const void* address) const {
  std::lock_guard lock(mutex);
  auto it = generations.find(address);
  return {address, it == generations.end() ? 0 : it->second};
}

int HeapFreeCounter::FreesOf(Block block) const {
  std::lock_guard lock(mutex);
  auto it = frees.find({block.address, block.generation});
  return it == frees.end() ? 0 : it->second;
}

}  // namespace kestrave::hostsim
