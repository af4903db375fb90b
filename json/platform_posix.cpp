// POSIX stand-ins for the Windows services of platform.h.
#include <iconv.h>
#include <sys/mman.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <new>

#include "json/platform.h"

namespace kestrave::json::platform {

namespace {

// The mutex is built inside RecursiveLock's storage, so a library whose mutex is larger must stop
// the build.
static_assert(sizeof(std::recursive_mutex) <= 48 && alignof(std::recursive_mutex) <= 8);

constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE, kTrailFirst = 0x40, kTrailLast = 0xFE;
// Columns per lead byte: 0xFE - 0x40 + 1 = 191, so the pair 0x82 0x41 is found at 1 * 191 + 1 =
// 192.
constexpr unsigned kTrailCount = kTrailLast - kTrailFirst + 1;
constexpr char16_t kUnknown = u'?';

// Decoding of the two-byte codes and encoding of every BMP unit, built once from iconv.
struct GbkTables {
  // 0 marks a pair that has no character.
  char16_t decode[(kLeadLast - kLeadFirst + 1) * kTrailCount] = {};
  // 0 marks a unit without a code, a value below 0x100 is a single byte, and any other is lead <<
  // 8 | trail.
  std::uint16_t encode[0x10000] = {};
  char16_t single80 = kUnknown;
};

std::atomic<GbkTables*> tables{nullptr};
std::mutex tablesMutex;

// Returns the one unit the bytes stand for, or 0 unless all of them are used up and exactly one
// unit comes out; the room for four lets a longer result show. The first iconv call puts the
// converter back to its initial state, so that a failed pair cannot affect the next.
char16_t DecodeWith(iconv_t converter, const char* bytes, std::size_t count) {
  char16_t out[4] = {};
  char* in = const_cast<char*>(bytes);
  std::size_t inLeft = count;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0 || outLeft != sizeof out - sizeof(char16_t)) {
    return 0;
  }
  return out[0];
}

GbkTables* BuildTables() {
  auto* built = new (std::nothrow) GbkTables();
  if (!built) return nullptr;
  iconv_t converter = iconv_open("UTF-16LE", "CP936");
  // Without the converter the empty tables are kept, and everything beyond ASCII turns into '?'.
  if (converter == reinterpret_cast<iconv_t>(-1)) return built;
  char byte80 = static_cast<char>(0x80);
  if (char16_t unit = DecodeWith(converter, &byte80, 1)) {
    built->single80 = unit;
    built->encode[unit] = 0x80;
  }
  for (unsigned lead = kLeadFirst; lead <= kLeadLast; ++lead) {
    for (unsigned trail = kTrailFirst; trail <= kTrailLast; ++trail) {
      char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t unit = DecodeWith(converter, pair, 2);
      built->decode[(lead - kLeadFirst) * kTrailCount + trail - kTrailFirst] = unit;
      // ASCII is left out since EncodeGbkRun writes it directly. The first code found stays, so a
      // character with several pairs gets the lowest, and the one of byte 0x80 keeps its single
      // byte.
      if (unit >= 0x80 && !built->encode[unit]) {
        built->encode[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
  }
  iconv_close(converter);
  return built;
}

const GbkTables* Tables() {
  if (const GbkTables* built = tables.load(std::memory_order_acquire)) return built;
  std::lock_guard<std::mutex> hold(tablesMutex);
  // Checked again under the lock, since another thread may have built them meanwhile. A null from
  // BuildTables leaves the next call to try again.
  if (!tables.load(std::memory_order_relaxed))
    tables.store(BuildTables(), std::memory_order_release);
  return tables.load(std::memory_order_relaxed);
}

std::recursive_mutex* Mutex(unsigned char* storage) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}

// Letters of Latin-1 folded to lower case; other units stay.
char32_t Fold(char16_t unit) {
  // 0xD7 is the multiplication sign; adding 32 would make it the division sign 0xF7.
  if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) {
    return unit + 32;
  }
  return unit;
}

}  // namespace

void PrepareHeap() {}

void* HeapAllocZero(std::size_t bytes) { return std::calloc(1, bytes); }
void* HeapAllocRaw(std::size_t bytes) { return std::malloc(bytes); }
void HeapFree(void* block) { std::free(block); }
// Mapped readable and writable at once: a page costs nothing until it is touched, so committing
// has nothing to do; giving pages back drops their contents.
void* ReserveSpan(std::size_t bytes) {
  void* span = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return span == MAP_FAILED ? nullptr : span;
}

bool CommitSpan(void*, std::size_t, std::size_t) { return true; }

void DecommitSpan(void* span, std::size_t from, std::size_t to) {
  // The range stays mapped and reads as zeros when touched again, as platform.h promises for pages
  // committed again.
  madvise(static_cast<char*>(span) + from, to - from, MADV_DONTNEED);
}

void ReleaseSpan(void* span, std::size_t bytes) { munmap(span, bytes); }

std::uint64_t Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

std::size_t DecodeGbkRun(const char* in, std::size_t n, char16_t* out) {
  const GbkTables* gbk = Tables();
  char16_t* to = out;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned byte = static_cast<unsigned char>(in[i]);
    char16_t unit = kUnknown;
    if (byte < 0x80) {
      unit = static_cast<char16_t>(byte);
    } else if (byte == 0x80) {
      unit = gbk ? gbk->single80 : kUnknown;
    } else if (byte >= kLeadFirst && byte <= kLeadLast && i + 1 < n) {
      unsigned trail = static_cast<unsigned char>(in[i + 1]);
      // A pair in range is used up whole, even when it has no character and gives '?'. With any
      // other trail byte only the lead becomes '?', so 0x81 0x30 reads as "?0".
      if (trail >= kTrailFirst && trail <= kTrailLast && trail != 0x7F) {
        char16_t decoded =
            gbk ? gbk->decode[(byte - kLeadFirst) * kTrailCount + trail - kTrailFirst] : 0;
        if (decoded) unit = decoded;
        ++i;
      }
    }
    *to++ = unit;
  }
  return static_cast<std::size_t>(to - out);
}

std::size_t EncodeGbkRun(const char16_t* in, std::size_t n, char* out) {
  const GbkTables* gbk = Tables();
  char* to = out;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t unit = in[i];
    if (unit < 0x80) {
      *to++ = static_cast<char>(unit);
      continue;
    }
    std::uint16_t code = gbk ? gbk->encode[unit] : 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      ++i;  // one character, one default character
      code = 0;
    }
    // A code of 0x80 goes out as one byte, 0x8140 as 0x81 and 0x40.
    if (!code) {
      *to++ = '?';
    } else if (code < 0x100) {
      *to++ = static_cast<char>(code);
    } else {
      *to++ = static_cast<char>(code >> 8);
      *to++ = static_cast<char>(code & 0xFF);
    }
  }
  return static_cast<std::size_t>(to - out);
}

int CompareTextNoCase(const char16_t* first, const char16_t* second) {
  for (;; ++first, ++second) {
    char32_t a = Fold(*first), b = Fold(*second);
    // The terminating NUL is below every other unit, so a text sorts before its longer
    // continuations.
    if (a != b) return a < b ? -1 : 1;
    if (!a) return 0;
  }
}

int CompareText(const char16_t* first, const char16_t* second) {
  // Case counts only when the folded texts are equal: "b" follows "A", but "a" comes before "A".
  if (int folded = CompareTextNoCase(first, second)) return folded;
  for (;; ++first, ++second) {
    if (*first != *second) return *first > *second ? -1 : 1;  // lower case first
    if (!*first) return 0;
  }
}

void RecursiveLock::Init() { new (storage_) std::recursive_mutex(); }
void RecursiveLock::Delete() { Mutex(storage_)->~recursive_mutex(); }
void RecursiveLock::Enter() { Mutex(storage_)->lock(); }
void RecursiveLock::Leave() { Mutex(storage_)->unlock(); }

void ReleaseConstants() {
  std::lock_guard<std::mutex> hold(tablesMutex);
  // The next conversion builds the tables anew. None may be running now, as it would still hold
  // the deleted ones.
  delete tables.exchange(nullptr);
}

}  // namespace kestrave::json::platform
