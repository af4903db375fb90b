// The conversions between GBK and UTF-16: ASCII runs eight bytes (four units) at a time where
// they allow, the runs between them through the code page.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "json/platform.h"

namespace kestrave::json::platform {

namespace {

constexpr std::uint64_t kHighBytes = 0x8080808080808080ull;
constexpr std::uint64_t kLowBytes = 0x0101010101010101ull;
constexpr std::uint64_t kHighUnits = 0xFF80FF80FF80FF80ull;
constexpr std::uint64_t kLowUnits = 0x0001000100010001ull;
constexpr std::uint64_t kTopUnitBits = 0x8000800080008000ull;

// Whether all eight bytes are ASCII and none is NUL.
bool PlainBytes(std::uint64_t word) {
  // With the high bits clear, taking 1 from each byte leaves a high bit set if some byte is zero.
  // The borrow may mark the byte above it too, but only when a real zero was found below.
  return !(word & kHighBytes) && !((word - kLowBytes) & ~word & kHighBytes);
}

// The same test for four units; the mask 0xFF80 turns down a unit from 0x80 up.
bool PlainUnits(std::uint64_t word) {
  return !(word & kHighUnits) && !((word - kLowUnits) & ~word & kTopUnitBits);
}

// Short ASCII stretches between other characters go through the code page with them, so the
// code page is not called for every few bytes.
constexpr std::size_t kAsciiStretch = 16;

// Where the run of other characters starting at from ends: just behind the first ASCII unit of
// the first stretch of kAsciiStretch ASCII units, or at the end. An ASCII unit always ends a
// character (a GBK trail byte may be ASCII, a lead byte never is; UTF-16 pairs only surrogates),
// so the run ends where a character ends.
template <typename Unit>
std::size_t OtherRunEnd(const Unit* in, std::size_t size, std::size_t from) {
  std::size_t ascii = 0;
  for (std::size_t k = from; k < size; ++k) {
    if (static_cast<std::make_unsigned_t<Unit>>(in[k]) >= 0x80) {
      ascii = 0;
    } else if (++ascii == kAsciiStretch) {
      return k - kAsciiStretch + 2;
    }
  }
  return size;
}

// The text up to its first NUL in ASCII runs (copy) and other runs (convert); returns the units
// written.
template <typename In, typename Out, typename Copy, typename Convert>
std::size_t ConvertByRuns(std::basic_string_view<In> text, Out* out, Copy copy, Convert convert) {
  const std::size_t end = std::min(text.find(In{0}), text.size());
  std::size_t in = 0, written = 0;
  for (;;) {
    const std::size_t ascii = copy(text.data() + in, end - in, out + written);
    in += ascii;
    written += ascii;
    if (in >= end) return written;
    const std::size_t runEnd = OtherRunEnd(text.data(), end, in);
    written += convert(text.data() + in, runEnd - in, out + written);
    in = runEnd;
  }
}

}  // namespace

std::size_t WidenGbk(std::string_view text, char16_t* out) {
  return ConvertByRuns(text, out, WidenAscii, DecodeGbkRun);
}

std::size_t NarrowToGbk(std::u16string_view text, char* out) {
  return ConvertByRuns(text, out, NarrowAscii, EncodeGbkRun);
}

std::u16string GbkToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');  // never more units than bytes
  out.resize(WidenGbk(text, out.data()));
  return out;
}

std::string Utf16ToGbk(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');  // at most two bytes a unit
  out.resize(NarrowToGbk(text, out.data()));
  return out;
}

std::size_t WidenAscii(const char* in, std::size_t size, char16_t* out) {
  std::size_t i = 0;
  for (std::uint64_t word; i + 8 <= size; i += 8) {
    std::memcpy(&word, in + i, sizeof word);
    if (!PlainBytes(word)) break;
    for (int k = 0; k < 8; ++k) out[i + k] = static_cast<unsigned char>(in[i + k]);
  }
  // The unsigned subtraction checks both ends at once: NUL wraps to 0xFFFFFFFF and stops the loop,
  // 0x7F gives 0x7E and passes, 0x80 gives 0x7F and stops it.
  while (i < size && static_cast<unsigned char>(in[i]) - 1u < 0x7Fu) {
    out[i] = static_cast<unsigned char>(in[i]);
    ++i;
  }
  return i;
}

std::size_t NarrowAscii(const char16_t* in, std::size_t size, char* out) {
  std::size_t i = 0;
  for (std::uint64_t word; i + 4 <= size; i += 4) {
    std::memcpy(&word, in + i, sizeof word);
    if (!PlainUnits(word)) break;
    for (int k = 0; k < 4; ++k) out[i + k] = static_cast<char>(in[i + k]);
  }
  while (i < size && in[i] - 1u < 0x7Fu) {
    out[i] = static_cast<char>(in[i]);
    ++i;
  }
  // A result below size is the index of the first unit that is NUL or not ASCII.
  return i;
}

}  // namespace kestrave::json::platform
