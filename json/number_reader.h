// The number reader: the lenient check of a number token, and the usual literals read straight
// into their packed form, eight digit units at a time with SSE2.
#pragma once

#include <cstdint>

namespace kestrave::json::detail {

// Longest number token the array reader copies in the same pass as it finds its end.
inline constexpr std::int32_t kShortNumber = 32;

// Reads the run of digits at units[k] on into *digits (as decimal digits appended to it), eight
// or four at a time where it can: a digit at a time, each step waits for the one before.
// Returns where the run ends. Digits beyond 18 in all make *digits meaningless, not undefined.
std::int32_t ReadDigits(const char16_t* units, std::int32_t k, std::int32_t available,
                        std::uint64_t* digits);

// The lenient number check over n units, copying them to out as it goes; sets *isDouble for
// tokens that read as doubles.
bool CopyNumber(const char16_t* units, std::int32_t n, char* out, bool* isDouble);

// A number token of under kShortNumber units (of the available ones), ended by a unit that is
// none of a number's, and good by CopyNumber's check: its length, its units copied to out and
// *isDouble set. 0 for anything else, which the general reader takes.
std::int32_t ScanShortNumber(const char16_t* units, std::int32_t available, char* out,
                             bool* isDouble);

// A number token of the form a packed number keeps (see PackNumber) at units, ended by a unit
// that is none of a number's (a blank may be one): its length, *packed set. 0 for any other.
std::int32_t ScanPlainNumber(const char16_t* units, std::int32_t available, std::uint64_t* packed);

}  // namespace kestrave::json::detail
