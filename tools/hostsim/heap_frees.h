// Counting the blocks a module returns to the process heap, so that a test can tell a block
// released once from one leaked or released twice.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrave::hostsim {

// While alive, every HeapAlloc and HeapFree of the process heap that `module` makes through
// its import table is watched (and still carried out): frees are counted per block, where a
// block is an address between two allocations of it, so that a reused address counts anew.
// One counter at a time.
class HeapFreeCounter {
 public:
  struct Block {
    const void* address;
    int generation;
  };

  explicit HeapFreeCounter(HMODULE module = GetModuleHandleW(nullptr));
  ~HeapFreeCounter();
  HeapFreeCounter(const HeapFreeCounter&) = delete;
  HeapFreeCounter& operator=(const HeapFreeCounter&) = delete;

  // The block that now lives at `address`; take it while the block is allocated.
  Block Track(const void* address) const;
  // How often that block was freed.
  int FreesOf(Block block) const;

 private:
  void** allocEntry_ = nullptr;  // the import table's entries
  void** freeEntry_ = nullptr;
  void* originalAlloc_ = nullptr;
  void* originalFree_ = nullptr;
};

}  // namespace kestrave::hostsim
