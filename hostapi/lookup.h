// Finding a host operation's address in the API table text.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrave {

// Reads a decimal number: leading white space, an optional sign, digits up to the first other
// character; taken modulo 2^64. Anything else gives 0.
std::int64_t ReadDecimal(std::string_view value);

// Reads a decimal address the way the table writes it: as ReadDecimal, taken modulo 2^32.
std::uint32_t ReadAddress(std::string_view value);

// The address that the table gives for the operation `name`, or 0. The member is found by its
// quoted name and colon; its value ends at the next comma or, for a last member, brace.
std::uint32_t LookupAddress(std::string_view apiTable, std::string_view name);

}  // namespace kestrave
