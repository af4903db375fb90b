/*
 * A GBK text is first rewritten with full-width characters as ASCII, and ToAccountNumber then
 * parses the result, so the parser itself deals with single bytes only.
 */
#include "transfer/account_number.h"

#include <string>

#include "hostapi/text.h"

namespace kestrave {
namespace {

// Full-width ASCII lives at 0xA3 0xA1..0xFE, the ideographic space at 0xA1 0xA1.
std::string WithFullWidthAsAscii(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    // Whole characters are stepped over, so a trail byte is never taken for a lead byte.
    const std::size_t length = GbkCharLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    const auto trail = length == 2 ? static_cast<unsigned char>(text[pos + 1]) : 0;
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      // Full-width "1" is A3 B1, and 0xB1 - 0x80 is 0x31, the ASCII "1".
      out += static_cast<char>(trail - 0x80);
    } else if (lead == 0xA1 && trail == 0xA1) {
      out += ' ';
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int64_t ToAccountNumber(std::string_view text) {
  const std::string ascii = WithFullWidthAsAscii(text);
  std::size_t pos = 0;
  while (pos < ascii.size() && IsSpace(ascii[pos])) ++pos;
  const bool negative = pos < ascii.size() && ascii[pos] == '-';
  if (pos < ascii.size() && (ascii[pos] == '-' || ascii[pos] == '+')) ++pos;
  // Unsigned, so that overflow wraps instead of being undefined; "-5" becomes 0 - 5 and converts
  // back to -5.
  uint64_t value = 0;
  for (; pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9'; ++pos) {
    value = value * 10 + static_cast<uint64_t>(ascii[pos] - '0');
  }
  return static_cast<int64_t>(negative ? 0 - value : value);
}

}  // namespace kestrave
