/*
 * Counts how often blocks of the process heap are freed by one module, whose imports of HeapAlloc
 * and HeapFree are redirected here while a HeapFreeCounter lives. Since the heap reuses addresses,
 * a block is known by its address and a generation number that grows with each allocation there.
 * Track takes that pair while the block is live, and FreesOf later gives its count.
 */
#include "tools/hostsim/heap_frees.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tools/hostsim/imports.h"

namespace kestrave::hostsim {
namespace {

using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

std::mutex mutex;
std::map<const void*, int> generations;
// If an address is allocated, freed and allocated again, its first block is generation 1 with one
// free and its second is generation 2 with none. Freeing the first twice in a row would give it 2.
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
    // Counted before the real free: afterwards another thread could be given the same address and
    // raise its generation. A block allocated before the watch gets generation 0, the same as
    // Track reports for it.
    ++frees[{block, generations[block]}];
  }
  return originalFree(heap, flags, block);
}

// The entry through which `module` calls `name`; the counter needs both functions.
void** RequireImport(HMODULE module, const char* name) {
  void** entry = FindImport(module, name);
  if (!entry) throw std::runtime_error(std::string("the module does not import ") + name);
  return entry;
}

}  // namespace

HeapFreeCounter::HeapFreeCounter(HMODULE module)
    : allocEntry_(RequireImport(module, "HeapAlloc")),
      freeEntry_(RequireImport(module, "HeapFree")) {
  // Both imports were already looked up in the initializer list, so a missing one throws before
  // anything is patched.
  if (originalFree) throw std::logic_error("one heap-free counter at a time");
  originalAlloc_ = PatchImport(allocEntry_, reinterpret_cast<void*>(&WatchedHeapAlloc));
  originalFree_ = PatchImport(freeEntry_, reinterpret_cast<void*>(&WatchedHeapFree));
  originalAlloc = reinterpret_cast<HeapAllocFn>(originalAlloc_);
  originalFree = reinterpret_cast<HeapFreeFn>(originalFree_);
}

HeapFreeCounter::~HeapFreeCounter() {
  // The imports are restored before the pointers are cleared, because the watched functions call
  // through those pointers.
  PatchImport(allocEntry_, originalAlloc_);
  PatchImport(freeEntry_, originalFree_);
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
