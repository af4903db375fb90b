// Reading the account and group numbers that the settings hold as decimal texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave {

// Leading white space, an optional sign and the decimal digits up to the first other
// character, wrapping modulo 2^64; no digits give 0. Full-width ASCII forms and the ideographic
// space count as their ASCII counterparts, so "１２３" reads as 123.
int64_t ToAccountNumber(std::string_view text);

// The accounts or groups of a setting that names one or several ("123456,654321", separated as
// ListItems separates). Each item is read as ToAccountNumber reads a whole value, so a single
// value means what it always meant.
struct AccountList {
  std::vector<int64_t> numbers;
  // A log line for each item read only in part (digits then other characters: the digits are
  // taken) or not at all (no digits: the item is left out).
  std::vector<std::string> notes;

  bool Has(int64_t number) const;
  bool empty() const { return numbers.empty(); }
};

AccountList ReadAccountList(std::string_view key, std::string_view text);

// The numbers as the start log names them, "123456,654321".
std::string JoinNumbers(const std::vector<int64_t>& numbers);

}  // namespace kestrave
