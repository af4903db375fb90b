/*
 * Finds an operation's address by building the marker `"name":`, cutting out the text behind it
 * and reading that as a decimal number. A missing name gives empty text, which reads as 0.
 */
#include "hostapi/lookup.h"

#include <string>

#include "hostapi/text.h"

namespace kestrave {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int64_t ReadDecimal(std::string_view value) {
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  bool negative = false;
  if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
    negative = value[pos] == '-';
    ++pos;
  }
  std::uint64_t number = 0;  // unsigned arithmetic wraps modulo 2^64 by definition
  for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
    number = number * 10u + static_cast<std::uint64_t>(value[pos] - '0');
  }
  // Negation is done unsigned too: "-1" becomes 2^64 - 1, which converts to -1.
  return static_cast<std::int64_t>(negative ? 0u - number : number);
}

std::uint32_t ReadAddress(std::string_view value) {
  return static_cast<std::uint32_t>(ReadDecimal(value));
}

std::uint32_t LookupAddress(std::string_view apiTable, std::string_view name) {
  std::string marker;
  marker.reserve(name.size() + 3);
  marker += '"';
  marker += name;
  marker += "\":";
  std::string value = TextBetween(apiTable, marker, ",");
  // In `{"a":1,"b":2}` no comma follows b's value, so the first search comes back empty and the
  // brace ends it.
  if (value.empty()) value = TextBetween(apiTable, marker, "}");
  return ReadAddress(value);
}

}  // namespace kestrave
