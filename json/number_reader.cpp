#include "json/number_reader.h"

#include "json/number.h"
#include "json/scanner.h"

namespace kestrave::json::detail {

namespace {

// Units of a number token: digits, '.', exponents, signs, and the skipped units up to 32.
enum NumberUnit : unsigned char { kNotNumber, kDigit, kDot, kExponent, kSign, kSkipped };

struct NumberTable {
  NumberUnit of[128] = {};
  constexpr NumberTable() {
    for (int c = 0; c <= 32; ++c) of[c] = kSkipped;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    of[u'.'] = kDot;
    of[u'e'] = of[u'E'] = kExponent;
    of[u'+'] = of[u'-'] = kSign;
  }
};

constexpr NumberTable kNumberUnits;

// Whether the four units at units are all digits: a unit outside '0'..'9' sets its lane's top
// bit in one of the two differences (a borrow only spreads from such a lane).
bool AllDigits(const char16_t* units) {
  std::uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return !(((word - kLowUnits * u'0') | (kLowUnits * u'9' - word)) & kHighBits);
}

// The value of the four digit units at units (see AllDigits).
std::uint32_t FourDigits(const char16_t* units) {
  return (units[0] - u'0') * 1000u + (units[1] - u'0') * 100u + (units[2] - u'0') * 10u +
         (units[3] - u'0');
}

}  // namespace

std::int32_t ReadDigits(const char16_t* units, std::int32_t k, std::int32_t available,
                        std::uint64_t* digits) {
  std::uint64_t value = *digits;
  for (std::uint64_t eight; k + 8 <= available && EightDigits(units + k, &eight); k += 8) {
    value = value * 100000000 + eight;
  }
  // The rest, under eight digits with SSE2, gathered in 32 bits and put in with one step.
  std::uint32_t tail = 0, scale = 1;
  if (k + 4 <= available && AllDigits(units + k)) {
    tail = FourDigits(units + k);
    scale = 10000;
    k += 4;
  }
  for (unsigned d; scale < 100000000u && k < available && (d = units[k] - 0u - u'0') <= 9; ++k) {
    tail = tail * 10 + d;
    scale *= 10;
  }
  value = value * scale + tail;
  for (unsigned d; k < available && (d = units[k] - 0u - u'0') <= 9; ++k) value = value * 10 + d;
  *digits = value;
  return k;
}

bool CopyNumber(const char16_t* units, std::int32_t n, char* out, bool* isDouble) {
  if (n == 0) return false;
  int dots = 0, exponents = 0, signs = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (k + 4 <= n && AllDigits(units + k)) {  // runs of digits four units at a time
      for (int d = 0; d < 4; ++d) out[k + d] = static_cast<char>(units[k + d]);
      k += 3;
      continue;
    }
    char16_t c = units[k];
    out[k] = static_cast<char>(c);
    if (c >= u'0' && c <= u'9') continue;
    switch (c < 128 ? kNumberUnits.of[c] : kNotNumber) {
      case kDot:
        ++dots;
        break;
      case kExponent:
        if (k == 0) return false;
        ++exponents;
        break;
      case kSign:
        signs += k > 0;  // a leading sign is free
        break;
      case kSkipped:
        break;
      default:
        return false;
    }
  }
  if (dots > 1 || exponents > 1 || signs > 1) return false;
  *isDouble = dots || exponents || signs;
  return true;
}

std::int32_t ScanShortNumber(const char16_t* units, std::int32_t available, char* out,
                             bool* isDouble) {
  std::int32_t limit = available < kShortNumber ? available : kShortNumber, k = 0;
  int dots = 0, exponents = 0, signs = 0;
  for (bool inside = true; inside && k < limit;) {
    if (k + 4 <= limit && AllDigits(units + k)) {
      for (int d = 0; d < 4; ++d) out[k + d] = static_cast<char>(units[k + d]);
      k += 4;
      continue;
    }
    char16_t c = units[k];
    switch (c < 128 ? kNumberUnits.of[c] : kNotNumber) {
      case kDigit:
        break;
      case kDot:
        ++dots;
        break;
      case kExponent:
        exponents += k > 0 ? 1 : 2;  // a leading exponent fails the check
        break;
      case kSign:
        signs += k > 0;
        break;
      default:
        inside = false;
        continue;
    }
    out[k++] = static_cast<char>(c);
  }
  if (k == 0 || k >= limit) return 0;
  if (dots > 1 || exponents > 1 || signs > 1) return 0;
  *isDouble = dots || exponents || signs;
  return k;
}

std::int32_t ScanPlainNumber(const char16_t* units, std::int32_t available, std::uint64_t* packed) {
  const bool negative = units[0] == u'-';
  std::uint64_t digits = 0;
  const std::int32_t wholeStart = negative;
  std::int32_t k = ReadDigits(units, wholeStart, available, &digits);
  const std::int32_t whole = k - wholeStart;
  if (whole == 0 || (whole > 1 && units[wholeStart] == u'0')) return 0;
  std::int32_t fraction = 0;
  if (k < available && units[k] == u'.') {
    const std::int32_t fractionStart = ++k;
    k = ReadDigits(units, k, available, &digits);
    fraction = k - fractionStart;
    if (fraction == 0) return 0;
  }
  if (k < available && units[k] < 128) {
    NumberUnit next = kNumberUnits.of[units[k]];
    if (next != kNotNumber && next != kSkipped) return 0;
  }
  if (static_cast<unsigned>(whole + fraction) > kPackedMaxDigits || digits >= kPackedDigitLimit) {
    return 0;
  }
  *packed = MakePacked(digits, static_cast<unsigned>(fraction), negative);
  return k;
}

}  // namespace kestrave::json::detail
