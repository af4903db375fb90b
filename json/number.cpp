#include "json/number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <system_error>

namespace kestrave::json::detail {

namespace {

constexpr int kPrecision = 13;

void AppendExponent(std::string& out, int exponent) {
  out += exponent < 0 ? '-' : '+';
  unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  char digits[8];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  for (int pad = count; pad < 3; ++pad) out += '0';
  while (count) out += digits[--count];
}

void StripZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <typename Unit>
bool IsDigit(Unit c) {
  return c >= '0' && c <= '9';
}

// Length of the longest decimal floating-point text at the start of text:
// digits with at most one '.' and at least one digit, then an exponent when one
// with digits follows; 0 for none.
template <typename Unit>
std::size_t DecimalPrefix(std::basic_string_view<Unit> text) {
  std::size_t i = 0, digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      for (i = e; i < text.size() && IsDigit(text[i]);) ++i;
    }
  }
  return i;
}

template <typename Unit>
double ReadDoubleImpl(std::basic_string_view<Unit> text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<std::uint32_t>(text[i]) <= 32) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  text.remove_prefix(i);
  std::size_t length = DecimalPrefix(text);
  if (length == 0) return 0;
  char buffer[128];
  std::string spill;
  char* chars = buffer;
  if (length > sizeof buffer) {
    spill.resize(length);
    chars = spill.data();
  }
  for (std::size_t k = 0; k < length; ++k) chars[k] = static_cast<char>(text[k]);
  double value = 0;
  auto result = std::from_chars(chars, chars + length, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    std::string copy(chars, length);
    value = std::strtod(copy.c_str(),
                        nullptr);  // infinity or the nearest tiny value
  }
  return negative ? -value : value;
}

template <typename Unit>
std::int64_t ReadInt64Impl(std::basic_string_view<Unit> text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<std::uint32_t>(text[i]) <= 32) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425"
    "2627282930313233343536373839"
    "4041424344454647484950515253545556575859606162636465"
    "6667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The same pairs as UTF-16 units, so that a pair is one copy of four bytes.
constexpr auto kPairs16 = [] {
  std::array<char16_t, 200> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = static_cast<char16_t>(kPairs[i]);
  return pairs;
}();

// Writes the two digits of pair (below 100) at out.
inline void WritePair(unsigned pair, char* out) { std::memcpy(out, kPairs + 2 * pair, 2); }
inline void WritePair(unsigned pair, char16_t* out) {
  std::memcpy(out, kPairs16.data() + 2 * pair, 2 * sizeof(char16_t));
}

// Writes the eight digits of value (below 10^8, leading zeros written) at out.
// The four pairs are found side by side rather than one after the other.
template <typename Char>
inline void WriteEightDigits(std::uint32_t value, Char* out) {
  std::uint32_t high = value / 10000, low = value % 10000;
  WritePair(high / 100, out);
  WritePair(high % 100, out + 2);
  WritePair(low / 100, out + 4);
  WritePair(low % 100, out + 6);
}

// Count of decimal digits of value, 1 for 0: from its bit length, corrected by
// one power. An odd value has as many digits as the even one before it, so 0 is
// counted as 1.
unsigned DigitCount(std::uint64_t value) {
  value |= 1;
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, 19> powers{1};
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(value));
  unsigned guess = bits * 1233 >> 12;  // bits * log10(2), one below the count or equal to it
  return guess + (value >= kPowers[guess]);
}

// Writes value's decimal digits so that they end at end (with room for 24
// before it); returns where they start. One 64-bit division per eight digits,
// the rest in 32 bits.
char* WriteDigitsBackward(std::uint64_t value, char* end) {
  char* p = end;
  while (value >= 100000000) {
    std::uint64_t high = value / 100000000;
    WriteEightDigits(static_cast<std::uint32_t>(value - high * 100000000), p -= 8);
    value = high;
  }
  auto top = static_cast<std::uint32_t>(value);
  WriteEightDigits(top, p - 8);  // its leading zeros lie in front of the digits
  return p - DigitCount(top);
}

}  // namespace

bool PackNumber(const char* chars, std::size_t n, std::uint64_t* packed) {
  const char* p = chars;
  const char* end = chars + n;
  bool negative = p < end && *p == '-';
  p += negative;
  if (p == end || (*p == '0' && p + 1 < end && p[1] != '.')) return false;
  std::uint64_t digits = 0;
  unsigned whole = 0, fraction = 0;
  for (; p < end && IsDigit(*p); ++p, ++whole) digits = digits * 10 + (*p - '0');
  if (whole == 0) return false;
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++fraction) digits = digits * 10 + (*p - '0');
    if (fraction == 0) return false;
  }
  if (p != end || whole + fraction > kPackedMaxDigits || digits >= kPackedDigitLimit) {
    return false;
  }
  *packed = MakePacked(digits, fraction, negative);
  return true;
}

namespace {

constexpr std::size_t kCopy = 32;

void CopyFixed(char* to, const char* from) { std::memcpy(to, from, kCopy); }

void CopyFixed(char16_t* to, const char* from) {  // widened
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < kCopy; i += 16) {
    __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(chars, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(chars, zero));
  }
#else
  for (std::size_t i = 0; i < kCopy; ++i) to[i] = static_cast<unsigned char>(from[i]);
#endif
}

// An integer literal (no fraction digits), the usual number of a document:
// written straight into out from its last pair of digits, without the block of
// the general form.
template <typename Char>
std::size_t UnpackInteger(std::uint64_t value, std::size_t sign, Char* out) {
  out[0] = '-';
  Char* end = out + sign + DigitCount(value);
  Char* p = end;
  // Eight digits a step with one 64-bit division, the last ones in 32 bits.
  for (; value >= 100000000; value /= 100000000) {
    WriteEightDigits(static_cast<std::uint32_t>(value % 100000000), p -= 8);
  }
  auto top = static_cast<std::uint32_t>(value);
  for (; top >= 100; top /= 100) WritePair(top % 100, p -= 2);
  if (top >= 10) {
    WritePair(top, p - 2);
  } else {
    p[-1] = static_cast<Char>('0' + top);
  }
  return static_cast<std::size_t>(end - out);
}

// A literal with fraction digits. Kept out of Unpack, so that the integers do
// not pay for its block of digits on the stack.
template <typename Char>
[[gnu::noinline]] std::size_t UnpackFraction(std::uint64_t packed, Char* out) {
  // The digits end at the middle of a block of '0's, which gives the zeros in
  // front of a fraction; the two parts are moved with copies of a fixed kCopy
  // chars (out has the room).
  unsigned fraction = (packed >> 2) & 31;
  char digits[2 * kCopy + 8];
  std::memset(digits, '0', sizeof digits);
  char* end = digits + kCopy + 8;
  char* first = WriteDigitsBackward(packed >> 7, end);
  if (end - first <= static_cast<std::ptrdiff_t>(fraction)) first = end - fraction - 1;
  std::size_t sign = (packed >> 1) & 1, whole = static_cast<std::size_t>(end - first) - fraction;
  out[0] = '-';
  CopyFixed(out + sign, first);
  out[sign + whole] = '.';
  CopyFixed(out + sign + whole + 1, first + whole);
  return sign + whole + 1 + fraction;
}

template <typename Char>
std::size_t Unpack(std::uint64_t packed, Char* out) {
  if (PackedIsInteger(packed)) return UnpackInteger(packed >> 7, (packed >> 1) & 1, out);
  return UnpackFraction(packed, out);
}

}  // namespace

std::size_t UnpackNumber(std::uint64_t packed, char* out) { return Unpack(packed, out); }
std::size_t UnpackNumber(std::uint64_t packed, char16_t* out) { return Unpack(packed, out); }

double PackedDouble(std::uint64_t packed) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t digits = packed >> 7;
  unsigned fraction = (packed >> 2) & 31;
  // Both exact as doubles: their quotient is the correctly rounded value.
  if (digits <= (std::uint64_t{1} << 53) && fraction <= 22) {
    double value = static_cast<double>(digits) / kPowers[fraction];
    return (packed & 2) ? -value : value;
  }
  char text[kPackedLength];
  return ReadDoublePrefix(std::string_view(text, UnpackNumber(packed, text)));
}

std::int64_t PackedInt64(std::uint64_t packed) {
  auto value = static_cast<std::int64_t>(packed >> 7);
  return (packed & 2) ? -value : value;
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                              kPrecision - 1);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  // text is d.dddddddddddde[+-]x: the digits and the exponent after rounding to
  // 13 places.
  std::size_t ePos = text.find('e');
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, ePos - 2));
  int exponent = 0;
  std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+'), text.data() + text.size(),
                  exponent);
  if (exponent < -4 || exponent >= kPrecision) {
    StripZeros(digits);
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    AppendExponent(out, exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    StripZeros(digits);
    out += digits;
    return out;
  }
  std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  out.append(digits, 0, whole);
  std::string fraction = digits.substr(whole);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::string FormatInt64(std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double ReadDoublePrefix(std::string_view text) { return ReadDoubleImpl(text); }
double ReadDoublePrefix(std::u16string_view text) { return ReadDoubleImpl(text); }
std::int64_t ReadInt64Prefix(std::string_view text) { return ReadInt64Impl(text); }
std::int64_t ReadInt64Prefix(std::u16string_view text) { return ReadInt64Impl(text); }

std::int32_t ReadInt32(std::u16string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace kestrave::json::detail
