// The ASCII runs of the conversions, eight bytes (four units) at a time where they allow.
#include <cstring>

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

}  // namespace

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
