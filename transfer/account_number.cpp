#include "transfer/account_number.h"

#include <algorithm>
#include <string>

#include "hostapi/text.h"
#include "transfer/list_items.h"
#include "transfer/transfer_options.h"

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

struct LeadingNumber {
  int64_t value = 0;
  bool hasDigits = false;
  // Characters after the digits.
  bool hasRest = false;
};

LeadingNumber ReadLeadingNumber(std::string_view text) {
  const std::string ascii = WithFullWidthAsAscii(text);
  std::size_t pos = 0;
  while (pos < ascii.size() && IsSpace(ascii[pos])) ++pos;
  const bool negative = pos < ascii.size() && ascii[pos] == '-';
  if (pos < ascii.size() && (ascii[pos] == '-' || ascii[pos] == '+')) ++pos;
  const std::size_t digits = pos;
  uint64_t value = 0;
  for (; pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9'; ++pos) {
    value = value * 10 + static_cast<uint64_t>(ascii[pos] - '0');
  }
  return {static_cast<int64_t>(negative ? 0 - value : value), pos > digits, pos < ascii.size()};
}

}  // namespace

int64_t ToAccountNumber(std::string_view text) { return ReadLeadingNumber(text).value; }

bool AccountList::Has(int64_t number) const {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

AccountList ReadAccountList(std::string_view key, std::string_view text) {
  AccountList list;
  for (const std::string_view item : ListItems(text)) {
    const LeadingNumber n = ReadLeadingNumber(item);
    if (!n.hasDigits) {
      list.notes.push_back(DescribeUnreadable({key, std::string(item)}));
      continue;
    }
    if (n.hasRest) {
      list.notes.push_back("设置“" + std::string(key) + "”的值“" + std::string(item) +
                           "”只认出开头的 " + std::to_string(n.value));
    }
    if (!list.Has(n.value)) list.numbers.push_back(n.value);
  }
  return list;
}

std::string JoinNumbers(const std::vector<int64_t>& numbers) {
  std::string text;
  for (const int64_t n : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(n);
  }
  return text;
}

}  // namespace kestrave
