// Number texts: formatting as "%.13g" with an exponent of at least three digits, and the
// lenient prefix readings used for number texts and for strings read as numbers.
#pragma once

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

}  // namespace kestrave::json::detail
