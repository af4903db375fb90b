// The scanner's steps over a UTF-16 text: blanks, strings, runs of ordinary units and escapes,
// several units at a time where it can (SSE2 when the build has it, else 64-bit words).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrave::json::detail {

// Four UTF-16 units in a 64-bit word: whether one of them is 0.
constexpr std::uint64_t kLowUnits = 0x0001000100010001ull;
constexpr std::uint64_t kHighBits = 0x8000800080008000ull;
inline bool HasZeroUnit(std::uint64_t word) {
  return ((word - kLowUnits) & ~word & kHighBits) != 0;
}

inline bool IsBlank(std::uint32_t c) { return c == 32 || c == 9 || c == 10 || c == 13; }

// What a unit means while a token is scanned, outside strings. Units of 128 and above are
// ordinary.
enum Class : unsigned char {
  kOrdinary,
  kBlankUnit,
  kQuoteUnit,
  kEscape,
  kOpener,
  kCloser,
  kComma,
  kColon
};

struct ClassTable {
  Class of[128] = {};
  constexpr explicit ClassTable(char16_t closer, bool colon) {
    of[9] = of[10] = of[13] = of[32] = kBlankUnit;
    of[u'"'] = of[u'\''] = kQuoteUnit;
    of[u'\\'] = kEscape;
    of[u'{'] = of[u'['] = kOpener;
    of[closer] = kCloser;
    of[u','] = kComma;
    if (colon) of[u':'] = kColon;
  }
  Class operator[](char16_t c) const { return c < 128 ? of[c] : kOrdinary; }
};

constexpr ClassTable kInArray(u']', false);
constexpr ClassTable kInObject(u'}', true);

inline bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

#if defined(__SSE2__)
// How many of the eight units at units, from the first on, lie in '-'..'9' (a number's units
// but for exponents and '+').
inline std::int32_t NumberUnits(const char16_t* units) {
  // Unsigned range check by signed compare: shifted by 0x8000, '-' becomes the least value.
  const __m128i shift = _mm_set1_epi16(static_cast<short>(0x8000 - u'-'));
  const __m128i bound = _mm_set1_epi16(static_cast<short>(-0x8000 + (u'9' - u'-' + 1)));
  __m128i v = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)), shift);
  unsigned inside = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi16(v, bound)));
  return static_cast<std::int32_t>(__builtin_ctz(~inside)) / 2;
}
#endif

#if defined(__SSE2__)
// A bit for each of the sixteen units at units that is a space or a line feed.
inline std::uint32_t SpacesOrLineFeeds(const char16_t* units) {
  const __m128i spaces = _mm_set1_epi16(u' ');
  const __m128i lineFeeds = _mm_set1_epi16(u'\n');
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
  a = _mm_or_si128(_mm_cmpeq_epi16(a, spaces), _mm_cmpeq_epi16(a, lineFeeds));
  b = _mm_or_si128(_mm_cmpeq_epi16(b, spaces), _mm_cmpeq_epi16(b, lineFeeds));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
}
#endif

// The text being scanned and the scanner's steps over it; each takes a position and answers the
// position behind what it stepped over.
class Scanner {
 public:
  Scanner(const char16_t* text, std::int32_t length) : s_(text), length_(length) {}

 protected:
  // Scans a string from its opening quote at i to behind its closing quote; false when the text
  // ends first. Escapes are passed over by their width and noted in *escaped.
  bool ScanString(std::int32_t& i, bool* escaped) const {
    char16_t quote = s_[i++];
    while ((i = SkipPlainText(i, quote)) < length_) {
      char16_t c = s_[i];
      if (c == quote) {
        ++i;
        return true;
      }
      if (c == u'\\') {
        i += EscapeWidth(i);
        *escaped = true;
        continue;
      }
      ++i;
    }
    return false;
  }
  // Steps over the units of a string that are neither its quote nor a backslash, eight at a
  // time with SSE2, else four; it may stop before such a unit near the end of the text.
  std::int32_t SkipPlainText(std::int32_t i, char16_t quote) const {
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi16(static_cast<short>(quote));
    const __m128i backslashes = _mm_set1_epi16(u'\\');
    for (; i + 8 <= length_; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + i));
      auto hit = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi16(v, quotes), _mm_cmpeq_epi16(v, backslashes))));
      if (hit) return i + static_cast<std::int32_t>(__builtin_ctz(hit)) / 2;
    }
#endif
    const std::uint64_t quotes4 = kLowUnits * quote, backslashes4 = kLowUnits * u'\\';
    for (std::uint64_t word; i + 4 <= length_; i += 4) {
      std::memcpy(&word, s_ + i, sizeof word);
      if (HasZeroUnit(word ^ quotes4) || HasZeroUnit(word ^ backslashes4)) break;
    }
    return i;
  }
  // The end of the run of ordinary units that starts at i. With SSE2, the units of numbers
  // ('-' to '9', all ordinary) go eight at a time first.
  std::int32_t SkipOrdinary(std::int32_t i, const ClassTable& table) const {
    std::int32_t from = i;
#if defined(__SSE2__)
    for (std::int32_t run = 8; run == 8 && i + 8 <= length_; i += run) run = NumberUnits(s_ + i);
#endif
    if (i == from) ++i;
    while (i < length_ && table[s_[i]] == kOrdinary) ++i;
    return i;
  }
  // The first unit from i on that is no blank, one unit a step (the few blanks in a member).
  std::int32_t SkipSomeBlanks(std::int32_t i) const {
    while (i < length_ && IsBlank(s_[i])) ++i;
    return i;
  }
  // The first unit from i on that is no blank (runs of spaces four at a time).
  std::int32_t SkipBlanks(std::int32_t i) const {
#if defined(__SSE2__)
    // The space behind a colon, then a line break and its indentation: 32 units are looked at
    // in one step, so a run of such blanks costs no branch per eight units.
    if (i + 1 < length_ && s_[i] == u' ' && s_[i + 1] > u' ') return i + 1;
    for (; i + 32 <= length_; i += 32) {
      const std::uint32_t run = ~(SpacesOrLineFeeds(s_ + i) | SpacesOrLineFeeds(s_ + i + 16) << 16);
      if (run) {
        i += static_cast<std::int32_t>(__builtin_ctz(run));
        if (s_[i] > u' ') return i;
        break;
      }
    }
    // Eight units a step, any blank.
    for (; i + 8 <= length_; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + i));
      __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u' ')),
                                                _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n'))),
                                   _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r')),
                                                _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\t'))));
      auto other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
      if (other) return i + static_cast<std::int32_t>(__builtin_ctz(other)) / 2;
    }
#endif
    constexpr std::uint64_t kSpaces = kLowUnits * u' ';
    // Indentation: eight spaces a round while it lasts.
    for (std::uint64_t words[2]; i + 8 <= length_; i += 8) {
      std::memcpy(words, s_ + i, sizeof words);
      if (words[0] != kSpaces) break;
      if (words[1] != kSpaces) {
        i += 4;
        break;
      }
    }
    while (i < length_) {
      std::uint64_t word;
      if (i + 4 <= length_ && (std::memcpy(&word, s_ + i, sizeof word), word == kSpaces)) {
        i += 4;
      } else if (IsBlank(s_[i])) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }
  // Width of the escape starting at i, kept inside the text.
  std::int32_t EscapeWidth(std::int32_t i) const {
    std::int32_t width = (i + 1 < length_ && s_[i + 1] == u'u') ? 6 : 2;
    return width < length_ - i ? width : length_ - i;
  }

  const char16_t* s_;
  std::int32_t length_;
};

// Index of the first NUL unit, or the size.
std::size_t FindNul(std::u16string_view text);

}  // namespace kestrave::json::detail
