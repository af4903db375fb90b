#include "tools/hostsim/heap_meter.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tools/hostsim/imports.h"

namespace kestrave::hostsim {
namespace {

using MallocFn = void*(__cdecl*)(std::size_t);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);
using FreeFn = void(__cdecl*)(void*);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapDestroyFn = BOOL(WINAPI*)(HANDLE);

// The originals stay set once found: a plug-in still running after the meter has gone calls
// them through the hooks.
MallocFn originalMalloc = nullptr;
CallocFn originalCalloc = nullptr;
ReallocFn originalRealloc = nullptr;
FreeFn originalFree = nullptr;
HeapAllocFn originalHeapAlloc = nullptr;
HeapReAllocFn originalHeapReAlloc = nullptr;
HeapFreeFn originalHeapFree = nullptr;
HeapDestroyFn originalHeapDestroy = nullptr;

// The plug-in's live blocks by heap (null for the C runtime's) and address, with their sizes.
std::mutex mutex;
std::map<std::pair<HANDLE, const void*>, std::size_t> blocks;
std::int64_t held = 0;
HeapMeter* active = nullptr;

void Allocated(HANDLE heap, const void* block, std::size_t size) {
  if (!block) return;
  std::lock_guard lock(mutex);
  if (!active) return;
  auto [it, fresh] = blocks.try_emplace({heap, block}, size);
  if (!fresh) {
    held -= static_cast<std::int64_t>(it->second);
    it->second = size;
  }
  held += static_cast<std::int64_t>(size);
}

void Freed(HANDLE heap, const void* block) {
  if (!block) return;
  std::lock_guard lock(mutex);
  auto it = blocks.find({heap, block});
  if (it == blocks.end()) return;
  held -= static_cast<std::int64_t>(it->second);
  blocks.erase(it);
}

void* __cdecl OnMalloc(std::size_t size) {
  void* block = originalMalloc(size);
  Allocated(nullptr, block, size);
  return block;
}
void* __cdecl OnCalloc(std::size_t count, std::size_t size) {
  void* block = originalCalloc(count, size);
  Allocated(nullptr, block, count * size);
  return block;
}
void* __cdecl OnRealloc(void* old, std::size_t size) {
  void* block = originalRealloc(old, size);
  if (block || size == 0) Freed(nullptr, old);
  Allocated(nullptr, block, size);
  return block;
}
void __cdecl OnFree(void* block) {
  Freed(nullptr, block);
  originalFree(block);
}
LPVOID WINAPI OnHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  LPVOID block = originalHeapAlloc(heap, flags, size);
  Allocated(heap, block, size);
  return block;
}
LPVOID WINAPI OnHeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T size) {
  LPVOID block = originalHeapReAlloc(heap, flags, old, size);
  if (block) {
    Freed(heap, old);
    Allocated(heap, block, size);
  }
  return block;
}
BOOL WINAPI OnHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  Freed(heap, block);
  return originalHeapFree(heap, flags, block);
}
BOOL WINAPI OnHeapDestroy(HANDLE heap) {
  {
    std::lock_guard lock(mutex);
    for (auto it = blocks.lower_bound({heap, nullptr});
         it != blocks.end() && it->first.first == heap;) {
      held -= static_cast<std::int64_t>(it->second);
      it = blocks.erase(it);
    }
  }
  return originalHeapDestroy(heap);
}

struct Hook {
  const char* name;
  void* hook;
  void** original;
};
const Hook kHooks[] = {
    {"malloc", reinterpret_cast<void*>(&OnMalloc), reinterpret_cast<void**>(&originalMalloc)},
    {"calloc", reinterpret_cast<void*>(&OnCalloc), reinterpret_cast<void**>(&originalCalloc)},
    {"realloc", reinterpret_cast<void*>(&OnRealloc), reinterpret_cast<void**>(&originalRealloc)},
    {"free", reinterpret_cast<void*>(&OnFree), reinterpret_cast<void**>(&originalFree)},
    {"HeapAlloc", reinterpret_cast<void*>(&OnHeapAlloc),
     reinterpret_cast<void**>(&originalHeapAlloc)},
    {"HeapReAlloc", reinterpret_cast<void*>(&OnHeapReAlloc),
     reinterpret_cast<void**>(&originalHeapReAlloc)},
    {"HeapFree", reinterpret_cast<void*>(&OnHeapFree), reinterpret_cast<void**>(&originalHeapFree)},
    {"HeapDestroy", reinterpret_cast<void*>(&OnHeapDestroy),
     reinterpret_cast<void**>(&originalHeapDestroy)},
};

}  // namespace

HeapMeter::HeapMeter() {
  std::lock_guard lock(mutex);
  if (active) throw std::logic_error("one heap meter at a time");
  active = this;
  blocks.clear();
  held = 0;
}

HeapMeter::~HeapMeter() {
  std::lock_guard lock(mutex);
  active = nullptr;
  blocks.clear();
}

// The allocating and the freeing imports go together: a block counted must be seen freed.
bool HeapMeter::Watch(HMODULE module) {
  for (const Hook& h : kHooks) {
    if (void** entry = FindImport(module, h.name)) {
      void* was = PatchImport(entry, h.hook);
      if (!*h.original) *h.original = was;
      watching_ = true;
    }
  }
  return watching_;
}

std::int64_t HeapMeter::Held() const {
  std::lock_guard lock(mutex);
  return held;
}

void HeapMeter::Mark(std::int64_t events) {
  markBytes_ = Held();
  markEvents_ = events;
}

void HeapMeter::End(std::int64_t events) {
  endBytes_ = Held();
  endEvents_ = events;
}

std::optional<HeapMeter::Growth> HeapMeter::Measured() const {
  if (!watching_ || !markBytes_ || !endBytes_ || *endEvents_ <= *markEvents_) return std::nullopt;
  return Growth{*endBytes_ - *markBytes_, *endEvents_ - *markEvents_, *markEvents_};
}

}  // namespace kestrave::hostsim
