// The strict reader: standard JSON only (an object or an array at the top, RFC 8259's grammar,
// keys without escapes), read in one tight pass and handed to a sink. It answers false on
// anything else, or when the sink cannot take a value; the caller then frees what the sink made
// and parses the text again with the lenient parser, which gives every other form its meaning,
// its error and its position.
#pragma once

#include <cstdint>
#include <cstring>

#include "json/number.h"
#include "json/number_reader.h"
#include "json/scanner.h"

namespace kestrave::json::detail {

// A sink takes what the reader finds, in document order; each call answers false to stop it:
//   char16_t* Room()                                where the units of the next key or string are
//                                                   copied as they are scanned (its length and 8
//                                                   units more)
//   bool Begin(std::int32_t at, bool object)        an object or array opens at at
//   bool Key(std::int32_t start, std::int32_t n)    a member's key: n units at start, unescaped,
//                                                   copied to Room()
//   bool String(std::int32_t g, std::int32_t n, bool escaped)  the token of n units at g, quotes
//                                                   included, its units copied to Room() as
//                                                   they stand; escaped when it holds a backslash
//   bool Number(std::int32_t g, std::int32_t n, std::uint64_t packed, bool isDouble)
//                                                   packed is 0 when the literal is not of the
//                                                   packed form
//   bool Literal(std::int32_t g, std::int32_t n)    true, false or null
//   bool End(std::int32_t at)                       the container on top closes at at
//   bool InObject()                                 whether the container on top is an object
//   bool Outside()                                  whether no container is open
//   std::uint32_t Depth()                           how many containers are open
template <typename Sink>
class StrictReader : public Sink {
 public:
  using Sink::Sink;

  bool Read() {
    std::int32_t i = Blanks(0, 1);
    if (i >= length_ || (s_[i] != u'{' && s_[i] != u'[')) return false;
    // Whether the container on top is an object, kept here as the sink knows it.
    bool object = s_[i] == u'{';
    if (!this->Begin(i, object)) return false;
    for (++i;;) {
      // A container has just opened: it may close at once.
      i = Blanks(i, this->Depth() + 1);
      if (i >= length_) return false;
      if (s_[i] == (object ? u'}' : u']')) {
        i = AfterValue(i, object);
        if (i <= 0) return i == 0;
      }
      // Members or elements, separated by commas, up to the close of a container or an open.
      for (;;) {
        if (object && (i = MemberKey(i)) < 0) return false;
        const char16_t c = s_[i];
        if (c == u'{' || c == u'[') {
          object = c == u'{';
          if (!this->Begin(i, object)) return false;
          ++i;
          break;
        }
        if ((i = Scalar(i)) < 0) return false;
        i = AfterValue(i, object);
        if (i <= 0) return i == 0;
      }
    }
  }

 private:
  using Sink::length_;
  using Sink::s_;

  // The first unit from i on that is no blank; most tokens follow the one before directly (so
  // the code for blanks is laid out of the way of compact texts). Blanks before a token are tried
  // first at the length of the run last seen in the token's slot (0 behind a colon, else the
  // token's depth + 1: indentation), so that finding the token does not wait on a scan of the
  // blanks (only branches depend on the units); they are scanned when the guess is wrong.
  std::int32_t Blanks(std::int32_t i, std::uint32_t slot) {
    if (__builtin_expect(i < length_ && s_[i] > u' ', 1)) return i;
    std::uint8_t& run = runs_[slot < kRunSlots ? slot : kRunSlots - 1];
#if defined(__SSE2__)
    if (i + 32 <= length_) {
      const std::int32_t guess = run;
      // The units up to the guess (beyond the mask's units, none counts as blank).
      std::uint32_t blanks = SpacesOrLineFeeds(s_ + i);
      if (guess > 16) blanks |= SpacesOrLineFeeds(s_ + i + 16) << 16;
      if (s_[i + guess] > u' ' && (~blanks & ((1u << guess) - 1)) == 0) return i + guess;
    }
#endif
    const std::int32_t end = this->SkipBlanks(i);
    run = static_cast<std::uint8_t>(end - i < 32 ? end - i : 0);
    return end;
  }

  // After a value that ends before i: behind a comma, the next member or element (the position
  // of its first unit); the containers that close there are closed. 0 when the root has closed
  // with only blanks behind it, -1 for anything else. object is kept as the container on top.
  [[gnu::always_inline]] std::int32_t AfterValue(std::int32_t i, bool& object) {
    for (;;) {
      i = Blanks(i, this->Depth());  // most often blanks before a close
      if (i >= length_) return -1;
      const char16_t c = s_[i];
      if (c == u',') {
        i = Blanks(i + 1, this->Depth() + 1);
        return i < length_ ? i : -1;
      }
      if (c != (object ? u'}' : u']') || !this->End(i)) return -1;
      if (this->Outside()) return Blanks(i + 1, 1) == length_ ? 0 : -1;
      object = this->InObject();
      ++i;
    }
  }

  // A member's key at i, its colon and the blanks behind it: the position of the value.
  std::int32_t MemberKey(std::int32_t i) {
    if (s_[i] != u'"') return -1;
    bool escaped = false;
    const std::int32_t end = StringEnd(i + 1, &escaped, this->Room());
    if (end <= i + 1 || escaped || !this->Key(i + 1, end - i - 1)) return -1;
    i = end + 1;
    if (i >= length_ || s_[i] != u':') {
      i = Blanks(i, 0);
      if (i >= length_ || s_[i] != u':') return -1;
    }
    i = Blanks(i + 1, 0);
    return i < length_ ? i : -1;
  }

  // A string, number or literal at i: the position behind it, -1 when it is none.
  std::int32_t Scalar(std::int32_t i) {
    const char16_t c = s_[i];
    if (c == u'"') {
      bool escaped = false;
      const std::int32_t end = StringEnd(i + 1, &escaped, this->Room());
      if (end < 0 || !this->String(i, end + 1 - i, escaped)) return -1;
      return end + 1;
    }
    if (c == u'-' || (c >= u'0' && c <= u'9')) return NumberToken(i);
    // A literal's first four units are compared as one word, not unit by unit.
    const std::uint64_t word = c == u't'   ? FourUnits(u"true")
                               : c == u'f' ? FourUnits(u"fals")
                               : c == u'n' ? FourUnits(u"null")
                                           : 0;
    const std::int32_t n = c == u'f' ? 5 : 4;
    if (!word || length_ - i < n || FourUnits(s_ + i) != word || (n == 5 && s_[i + 4] != u'e')) {
      return -1;
    }
    return this->Literal(i, n) ? i + n : -1;
  }
  static std::uint64_t FourUnits(const char16_t* units) {
    std::uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
  }

  // A number of the standard grammar at i, read in one pass: one of the packed form (see
  // ScanPlainNumber, which takes the same ones) is packed, any other kept as its units.
  std::int32_t NumberToken(std::int32_t i) {
    const bool negative = s_[i] == u'-';
    const std::int32_t from = i + negative;
    std::int32_t k = from;
    // The whole part: up to eighteen digits read, any more only passed. Eight digits at its
    // head (an id, a time) are read in one step, not one after the other.
    std::uint64_t digits = 0;
    if (length_ - from >= 8 && IsDigit(s_[from + 2]) && IsDigit(s_[from + 7]) &&
        EightDigits(s_ + from, &digits)) {
      k += 8;
    }
    const std::int32_t most = length_ - from > 18 ? from + 18 : length_;
    for (unsigned d; k < most && (d = s_[k] - 0u - u'0') <= 9; ++k) digits = digits * 10 + d;
    if (k == most) k = Digits(k);
    const std::int32_t whole = k - from;
    if (whole == 0 || (whole > 1 && s_[from] == u'0')) return -1;
    bool plain = static_cast<unsigned>(whole) <= kPackedMaxDigits;
    unsigned fraction = 0;
    if (k < length_ && s_[k] == u'.') {
      const std::int32_t end = ReadDigits(s_, k + 1, length_, &digits);
      fraction = static_cast<unsigned>(end - k - 1);
      if (fraction == 0) return -1;
      k = end;
      plain = plain && whole + fraction <= kPackedMaxDigits;
    }
    if (k < length_ && (s_[k] == u'e' || s_[k] == u'E')) {
      ++k;
      if (k < length_ && (s_[k] == u'+' || s_[k] == u'-')) ++k;
      if (k >= length_ || !IsDigit(s_[k])) return -1;
      k = Digits(k);
      return this->Number(i, k - i, 0, true) ? k : -1;
    }
    const std::uint64_t packed =
        plain && digits < kPackedDigitLimit ? MakePacked(digits, fraction, negative) : 0;
    return this->Number(i, k - i, packed, fraction > 0) ? k : -1;
  }

  // Lengths of runs of blanks by slot (see Blanks), 0 when unknown or of 32 or more.
  static constexpr std::uint32_t kRunSlots = 64;
  std::uint8_t runs_[kRunSlots] = {};

  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
  std::int32_t Digits(std::int32_t k) const {
    while (k < length_ && IsDigit(s_[k])) ++k;
    return k;
  }

  // The closing quote of the string whose units start at i, -1 when the text ends first or the
  // string holds a control unit or an escape of another form than the standard ones. Its units
  // are copied to to as they are scanned.
  [[gnu::always_inline]] std::int32_t StringEnd(std::int32_t i, bool* escaped, char16_t* to) const {
    const std::int32_t start = i;
    for (;;) {
      i = CopyStandardText(i, to, start);
      if (i >= length_) return -1;
      const char16_t c = s_[i];
      if (c == u'"') return i;
      if (c < 0x20) return -1;
      if (c == u'\\') {
        const std::int32_t end = EscapeEnd(i);
        if (end < 0) return -1;
        for (; i < end; ++i) to[i - start] = s_[i];
        *escaped = true;
        continue;
      }
      to[i - start] = c;
      ++i;
    }
  }
  std::int32_t EscapeEnd(std::int32_t i) const {
    if (i + 1 >= length_) return -1;
    switch (s_[i + 1]) {
      case u'"':
      case u'\\':
      case u'/':
      case u'b':
      case u'f':
      case u'n':
      case u'r':
      case u't':
        return i + 2;
      case u'u':
        if (i + 6 > length_) return -1;
        for (std::int32_t k = i + 2; k < i + 6; ++k) {
          const char16_t h = s_[k];
          if (!IsDigit(h) && !(h >= u'a' && h <= u'f') && !(h >= u'A' && h <= u'F')) return -1;
        }
        return i + 6;
      default:
        return -1;
    }
  }
  // Copies the units from i on that are neither a quote, a backslash nor a control unit to to
  // (which stands for the unit at start), eight at a time with SSE2 (eight are stored in every
  // step); it may stop before such a unit near the end of the text.
  std::int32_t CopyStandardText(std::int32_t i, char16_t* to, std::int32_t start) const {
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi16(u'"');
    const __m128i backslashes = _mm_set1_epi16(u'\\');
    const __m128i controls = _mm_set1_epi16(0x1F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= length_; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (i - start)), v);
      __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, quotes), _mm_cmpeq_epi16(v, backslashes)),
                       _mm_cmpeq_epi16(_mm_subs_epu16(v, controls), zero));
      if (auto hit = static_cast<unsigned>(_mm_movemask_epi8(special))) {
        return i + static_cast<std::int32_t>(__builtin_ctz(hit)) / 2;
      }
    }
#endif
    return i;
  }
};

}  // namespace kestrave::json::detail
