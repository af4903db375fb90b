// Win32 services of platform.h.
#include <windows.h>

#include <new>

#include "json/platform.h"

namespace kestrave::json::platform {

namespace {

// The section lives in RecursiveLock's own storage, so it has to fit there.
static_assert(sizeof(CRITICAL_SECTION) <= 48 && alignof(CRITICAL_SECTION) <= 8);

constexpr UINT kCodePage = 936;
constexpr DWORD kSpinCount = 4000;

HANDLE privateHeap = nullptr;
INIT_ONCE heapOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK CreatePrivateHeap(PINIT_ONCE, PVOID, PVOID*) {
  privateHeap = HeapCreate(0, 0, 0);
  // TRUE is returned even when HeapCreate fails, so it is not tried again and the allocators
  // return nullptr from then on.
  return TRUE;
}

CRITICAL_SECTION* Section(unsigned char* storage) {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

}  // namespace

void PrepareHeap() { InitOnceExecuteOnce(&heapOnce, CreatePrivateHeap, nullptr, nullptr); }

void* HeapAllocZero(std::size_t bytes) {
  PrepareHeap();
  return privateHeap ? HeapAlloc(privateHeap, HEAP_ZERO_MEMORY, bytes) : nullptr;
}

void* HeapAllocRaw(std::size_t bytes) {
  PrepareHeap();
  return privateHeap ? HeapAlloc(privateHeap, 0, bytes) : nullptr;
}

void HeapFree(void* block) {
  // The :: picks the Win32 function; without it the name would mean this namespace's own HeapFree.
  if (block) ::HeapFree(privateHeap, 0, block);
}

void* ReserveSpan(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_READWRITE);
}

bool CommitSpan(void* span, std::size_t from, std::size_t to) {
  // Pages in the range that are already committed keep their contents.
  return VirtualAlloc(static_cast<char*>(span) + from, to - from, MEM_COMMIT, PAGE_READWRITE);
}

void DecommitSpan(void* span, std::size_t from, std::size_t to) {
  VirtualFree(static_cast<char*>(span) + from, to - from, MEM_DECOMMIT);
}

// MEM_RELEASE requires size 0 and the address ReserveSpan returned; it gives back the whole
// reservation.
void ReleaseSpan(void* span, std::size_t) { VirtualFree(span, 0, MEM_RELEASE); }

std::uint64_t Milliseconds() { return GetTickCount64(); }

void ReleaseConstants() {}

std::size_t DecodeGbkRun(const char* in, std::size_t n, char16_t* out) {
  const int size = static_cast<int>(n);
  // A byte yields at most one unit, so n serves as the room in out too. n must fit an int; for 0
  // the call fails and 0 is returned.
  const int units =
      MultiByteToWideChar(kCodePage, 0, in, size, reinterpret_cast<wchar_t*>(out), size);
  return units > 0 ? static_cast<std::size_t>(units) : 0;
}

std::size_t EncodeGbkRun(const char16_t* in, std::size_t n, char* out) {
  // Here n * 2 must fit an int as well, which limits a run to 1,073,741,823 units.
  const int bytes =
      WideCharToMultiByte(kCodePage, 0, reinterpret_cast<const wchar_t*>(in), static_cast<int>(n),
                          out, static_cast<int>(n * 2), nullptr, nullptr);
  return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

int CompareText(const char16_t* first, const char16_t* second) {
  // The order follows the user's locale, not the unit values, so it can differ between machines.
  return lstrcmpW(reinterpret_cast<const wchar_t*>(first),
                  reinterpret_cast<const wchar_t*>(second));
}

int CompareTextNoCase(const char16_t* first, const char16_t* second) {
  return lstrcmpiW(reinterpret_cast<const wchar_t*>(first),
                   reinterpret_cast<const wchar_t*>(second));
}

void RecursiveLock::Init() {
  InitializeCriticalSectionAndSpinCount(new (storage_) CRITICAL_SECTION, kSpinCount);
}
void RecursiveLock::Delete() { DeleteCriticalSection(Section(storage_)); }
// The owning thread may enter again, and the lock is free only after as many calls of Leave.
void RecursiveLock::Enter() { EnterCriticalSection(Section(storage_)); }
void RecursiveLock::Leave() { LeaveCriticalSection(Section(storage_)); }

}  // namespace kestrave::json::platform
