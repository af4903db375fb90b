// Windows: the busy blocks of every heap of the process, the C runtime's and private ones.
#include <windows.h>

#include <vector>

#include "heap_meter.h"

namespace kestrave::bench {
namespace {

std::size_t BusyBytes(HANDLE heap) {
  std::size_t total = 0;
  PROCESS_HEAP_ENTRY entry{};
  if (!HeapLock(heap)) return 0;
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData + entry.cbOverhead;
  }
  HeapUnlock(heap);
  return total;
}

}  // namespace

std::size_t HeapInUse() {
  std::vector<HANDLE> heaps(64);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n * 2);
    n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  }
  std::size_t total = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) total += BusyBytes(heaps[i]);
  return total;
}

}  // namespace kestrave::bench
