// The few system services the JSON library needs, with a Win32 and a POSIX implementation.
//
// Win32: code page 936 through MultiByteToWideChar/WideCharToMultiByte (no flags), lstrcmpW and
// lstrcmpiW, a growable private heap (HeapCreate, HEAP_ZERO_MEMORY), CRITICAL_SECTION with spin
// count 4000.
// POSIX stand-ins: a GBK table built once from glibc's iconv "CP936" converter (bytes it cannot
// decode become '?', characters it cannot encode become '?'), comparisons that order letters
// case-insensitively first and put lower case before upper case on a tie (lstrcmpW) or ignore
// ASCII and Latin-1 case (lstrcmpiW), calloc, mmap/madvise for mapped spans,
// std::recursive_mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrave::json::platform {

// Makes the private heap; idempotent and thread-safe.
void PrepareHeap();
// Zero-filled block from the private heap, or nullptr.
void* HeapAllocZero(std::size_t bytes);
// A block whose contents are left as they are, or nullptr.
void* HeapAllocRaw(std::size_t bytes);
void HeapFree(void* block);
// Address space the library maps itself, for blocks that are reused from parse to parse without
// going back to the heap: reserved in one piece, its pages committed and given back by range
// (offsets from the start, multiples of kPageBytes). Pages committed again read as zeros.
inline constexpr std::size_t kPageBytes = 4096;
void* ReserveSpan(std::size_t bytes);  // nullptr when the system refuses
bool CommitSpan(void* span, std::size_t from, std::size_t to);
void DecommitSpan(void* span, std::size_t from, std::size_t to);
void ReleaseSpan(void* span, std::size_t bytes);
// A monotonic clock in milliseconds, coarse (for the age of kept blocks).
std::uint64_t Milliseconds();
// Frees the conversion tables made on first use, if any.
void ReleaseConstants();

// GBK (code page 936) to UTF-16 and back. The input ends at its first NUL or its end.
std::u16string GbkToUtf16(std::string_view text);
std::string Utf16ToGbk(std::u16string_view text);
// The same into out, which holds at least text.size() units (two bytes a unit for GBK out);
// returns the units or bytes written. ASCII runs are copied several units at a time, only the
// runs between them go through the code page (DecodeGbkRun, EncodeGbkRun).
std::size_t WidenGbk(std::string_view text, char16_t* out);
std::size_t NarrowToGbk(std::u16string_view text, char* out);
// The code page's own conversion of a run of n bytes or units without NUL that ends where a
// character ends; returns the units or bytes written (out as above).
std::size_t DecodeGbkRun(const char* in, std::size_t n, char16_t* out);
std::size_t EncodeGbkRun(const char16_t* in, std::size_t n, char* out);

// The ASCII run at the start of a text copied to out (widened or narrowed) up to its first unit
// that is not ASCII or is NUL; returns its length. out holds at least size units.
std::size_t WidenAscii(const char* in, std::size_t size, char16_t* out);
std::size_t NarrowAscii(const char16_t* in, std::size_t size, char* out);

// Comparisons of NUL-terminated UTF-16 texts: <0, 0, >0.
int CompareText(const char16_t* first, const char16_t* second);
int CompareTextNoCase(const char16_t* first, const char16_t* second);

// A recursive lock whose storage lives inside its owner. Init and Delete bracket its use.
class RecursiveLock {
 public:
  RecursiveLock() = default;
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  void Init();
  void Delete();
  void Enter();
  void Leave();
  const void* Storage() const { return storage_; }

 private:
  alignas(8) unsigned char storage_[48] = {};
};

}  // namespace kestrave::json::platform
