#include "json/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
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

// Length of the longest decimal floating-point text at the start of text: digits with at most
// one '.' and at least one digit, then an exponent when one with digits follows; 0 for none.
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
    value = std::strtod(copy.c_str(), nullptr);  // infinity or the nearest tiny value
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

}  // namespace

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
  // text is d.dddddddddddde[+-]x: the digits and the exponent after rounding to 13 places.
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
