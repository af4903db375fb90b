// Reading the account and group numbers that the settings hold as decimal texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrave {

// Leading white space, an optional sign and the decimal digits up to the first other
// character, wrapping modulo 2^64; no digits give 0. Full-width ASCII forms and the ideographic
// space count as their ASCII counterparts, so "１２３" reads as 123.
int64_t ToAccountNumber(std::string_view text);

}  // namespace kestrave
