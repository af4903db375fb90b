// Win32 services of platform.h.
#include <windows.h>

#include <new>

#include "json/platform.h"

namespace kestrave::json::platform {

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= 48 && alignof(CRITICAL_SECTION) <= 8);

constexpr UINT kCodePage = 936;
constexpr DWORD kSpinCount = 4000;

HANDLE privateHeap = nullptr;
INIT_ONCE heapOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK CreatePrivateHeap(PINIT_ONCE, PVOID, PVOID*) {
  privateHeap = HeapCreate(0, 0, 0);
  return TRUE;
}

CRITICAL_SECTION* Section(unsigned char* storage) {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80 && text[i] != 0) ++i;
  return i;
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
  if (block) ::HeapFree(privateHeap, 0, block);
}

void ReleaseConstants() {}

std::u16string GbkToUtf16(std::string_view text) {
  std::size_t ascii = AsciiPrefix(text);
  std::u16string out(text.begin(), text.begin() + ascii);
  if (ascii == text.size() || text[ascii] == 0) return out;
  std::size_t end = text.find('\0');
  if (end == std::string_view::npos) end = text.size();
  int units = MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(end), nullptr, 0);
  if (units <= 0) return {};
  out.resize(static_cast<std::size_t>(units));
  MultiByteToWideChar(kCodePage, 0, text.data(), static_cast<int>(end),
                      reinterpret_cast<wchar_t*>(out.data()), units);
  return out;
}

std::string Utf16ToGbk(std::u16string_view text) {
  std::size_t end = text.find(u'\0');
  if (end == std::u16string_view::npos) end = text.size();
  std::size_t ascii = 0;
  while (ascii < end && text[ascii] < 0x80) ++ascii;
  if (ascii == end) return std::string(text.begin(), text.begin() + end);
  auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int bytes =
      WideCharToMultiByte(kCodePage, 0, wide, static_cast<int>(end), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(kCodePage, 0, wide, static_cast<int>(end), out.data(), bytes, nullptr,
                      nullptr);
  return out;
}

int CompareText(const char16_t* first, const char16_t* second) {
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
void RecursiveLock::Enter() { EnterCriticalSection(Section(storage_)); }
void RecursiveLock::Leave() { LeaveCriticalSection(Section(storage_)); }

}  // namespace kestrave::json::platform
