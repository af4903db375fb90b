// Number texts: formatting as "%.13g" with an exponent of at least three digits, and the
// lenient prefix readings used for number texts and for strings read as numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrave::json::detail {

// "%.13g" with the exponent written with its sign and at least three digits: 1e+020, 1e-005.
std::string FormatDouble(double value);
std::string FormatInt64(std::int64_t value);

// Leading blanks (units of 32 or less), then the longest decimal floating-point prefix: one
// optional sign, digits with at most one '.', an optional exponent. 0 when there is none, so
// "--5", "-", "." and ".e1" read as 0 and "1-2" and "1e" as 1.
double ReadDoublePrefix(std::string_view text);
double ReadDoublePrefix(std::u16string_view text);
// Leading blanks, an optional sign, digits up to the first non-digit; saturates at the limits.
std::int64_t ReadInt64Prefix(std::string_view text);
std::int64_t ReadInt64Prefix(std::u16string_view text);
// Leading digits with an optional sign, as a 32-bit number (wraps); 0 when it does not start so.
std::int32_t ReadInt32(std::u16string_view text);
// A double truncated toward zero into 64 bits; saturates, NaN gives 0.
std::int64_t TruncateToInt64(double value);

// Number literals of the plain form -?(0|[1-9][0-9]*)(.[0-9]+)? with at most 18 digits whose
// digits, read as one integer, stay below 2^57 are kept in 64 bits instead of a text: bit 0 set
// (a text pointer never has it), bit 1 the sign, bits 2 to 6 the count of fraction digits, the
// rest the digits. The literal is given back exactly, as it is the only text of its digits.
// Room UnpackNumber needs: the longest literal is 34 chars, it writes some behind.
inline constexpr std::size_t kPackedLength = 72;
inline constexpr std::uint64_t kPackedDigitLimit = std::uint64_t{1} << 57;
inline constexpr unsigned kPackedMaxDigits = 18;
inline bool IsPacked(std::uint64_t bits) { return (bits & 1) != 0; }
// The packed form of digits (below kPackedDigitLimit) with fraction digits among them.
inline std::uint64_t MakePacked(std::uint64_t digits, unsigned fraction, bool negative) {
  return digits << 7 | std::uint64_t{fraction} << 2 | std::uint64_t{negative} << 1 | 1;
}
inline bool PackedIsInteger(std::uint64_t packed) { return ((packed >> 2) & 31) == 0; }
// Packs the literal of n chars into *packed; false when it has another form.
bool PackNumber(const char* chars, std::size_t n, std::uint64_t* packed);
// Writes the literal into out (of kPackedLength chars) and returns its length.
std::size_t UnpackNumber(std::uint64_t packed, char* out);
std::size_t UnpackNumber(std::uint64_t packed, char16_t* out);
double PackedDouble(std::uint64_t packed);
// The integer of a literal without fraction digits.
std::int64_t PackedInt64(std::uint64_t packed);

}  // namespace kestrave::json::detail
