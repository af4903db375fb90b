// The number reader: the lenient check of a number token, and the usual literals read straight
// into their packed form, eight digit units at a time with SSE2.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrave::json::detail {

// Longest number token the array reader copies in the same pass as it finds its end.
inline constexpr std::int32_t kShortNumber = 32;

// Whether the eight units at units are digits; their value into *value then (SSE2, else always
// false).
inline bool EightDigits(const char16_t* units, std::uint64_t* value) {
#if defined(__SSE2__)
  __m128i d =
      _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)), _mm_set1_epi16(u'0'));
  __m128i in =
      _mm_and_si128(_mm_cmpgt_epi16(d, _mm_set1_epi16(-1)), _mm_cmplt_epi16(d, _mm_set1_epi16(10)));
  if (_mm_movemask_epi8(in) != 0xFFFF) return false;
  // Pairs, then pairs of pairs: four values of two digits, two of four.
  __m128i pairs = _mm_madd_epi16(d, _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10));
  __m128i quads =
      _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
  auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(quads));
  auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(quads, 4)));
  *value = high * 10000u + low;
  return true;
#else
  (void)units;
  (void)value;
  return false;
#endif
}

// Reads the run of digits at units[k] on into *digits (as decimal digits appended to it), eight
// or four at a time where it can: a digit at a time, each step waits for the one before.
// Returns where the run ends. Digits beyond 18 in all make *digits meaningless, not undefined.
std::int32_t ReadDigits(const char16_t* units, std::int32_t k, std::int32_t available,
                        std::uint64_t* digits);

// The lenient number check over n units, copying them to out as it goes; sets *isDouble for
// tokens that read as doubles.
bool CopyNumber(const char16_t* units, std::int32_t n, char* out, bool* isDouble);

// A number token of under kShortNumber units (of the available ones), ended by a unit that is
// none of a number's, and good by CopyNumber's check: its length, its units copied to out and
// *isDouble set. 0 for anything else, which the general reader takes.
std::int32_t ScanShortNumber(const char16_t* units, std::int32_t available, char* out,
                             bool* isDouble);

// A number token of the form a packed number keeps (see PackNumber) at units, ended by a unit
// that is none of a number's (a blank may be one): its length, *packed set. 0 for any other.
std::int32_t ScanPlainNumber(const char16_t* units, std::int32_t available, std::uint64_t* packed);

}  // namespace kestrave::json::detail
