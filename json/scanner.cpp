// The scanner's out-of-line parts: the end of a W text and the resolving of escapes.
#include "json/scanner.h"

#include "json/copy.h"
#include "json/parser.h"

namespace kestrave::json::detail {

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A pair of hexadecimal units, read up to its first non-hexadecimal unit.
unsigned HexPair(char16_t first, char16_t second) {
  int high = HexDigit(first);
  if (high < 0) return 0;
  int low = HexDigit(second);
  return low < 0 ? static_cast<unsigned>(high) : static_cast<unsigned>(high * 16 + low);
}

}  // namespace

// 32 units a round with SSE2, else four at a time.
std::size_t FindNul(std::u16string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 32 <= text.size(); i += 32) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    __m128i nul = _mm_cmpeq_epi16(_mm_loadu_si128(at), zero);
    for (int k = 1; k < 4; ++k) {
      nul = _mm_or_si128(nul, _mm_cmpeq_epi16(_mm_loadu_si128(at + k), zero));
    }
    if (_mm_movemask_epi8(nul)) break;
  }
#endif
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (HasZeroUnit(word)) break;
  }
  while (i < text.size() && text[i] != 0) ++i;
  return i;
}

namespace {

// The units from k on up to the first backslash (or the end), eight at a time with SSE2.
std::size_t PlainRun(std::u16string_view in, std::size_t k) {
  std::size_t i = k;
#if defined(__SSE2__)
  const __m128i backslashes = _mm_set1_epi16(u'\\');
  for (; i + 8 <= in.size(); i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
    if (auto hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, backslashes)))) {
      return i + static_cast<std::size_t>(__builtin_ctz(hit)) / 2 - k;
    }
  }
#endif
  while (i < in.size() && in[i] != u'\\') ++i;
  return i - k;
}

}  // namespace

std::size_t Unescape(std::u16string_view in, char16_t* out, std::int32_t options) {
  std::size_t j = 0, k = 0;
  while (k < in.size()) {
    // The units before the next backslash are copied as they are, as a run.
    const std::size_t run = PlainRun(in, k);
    CopyItems(out + j, in.data() + k, run);
    j += run;
    k += run;
    if (k >= in.size()) break;
    if (k + 1 >= in.size()) {  // a backslash at the end stays
      out[j++] = u'\\';
      ++k;
      continue;
    }
    char16_t d = in[k + 1];
    k += 2;
    switch (d) {
      case u'\\':
      case u'/':
      case u'"':
        out[j++] = d;
        break;
      case u'b':
        out[j++] = 8;
        break;
      case u't':
        out[j++] = 9;
        break;
      case u'r':
        out[j++] = 13;
        break;
      case u'f':
        out[j++] = 12;
        break;
      case u'n':
        if (j > 0 && out[j - 1] != 13) out[j++] = 13;
        out[j++] = 10;
        break;
      case u'u':
        if ((options & kDecodeUnicode) && k + 4 <= in.size()) {
          unsigned unit = HexPair(in[k], in[k + 1]) << 8 | HexPair(in[k + 2], in[k + 3]);
          if (unit) out[j++] = static_cast<char16_t>(unit);
          k += 4;
          break;
        }
        [[fallthrough]];
      default:
        out[j++] = u'\\';
        out[j++] = d;
        break;
    }
  }
  return j;
}

}  // namespace kestrave::json::detail
