// The number reader: the lenient check of a number token, and the usual literals read straight
// into their packed form, eight digit units at a time with SSE2.
#pragma once

#include <cstdint>

namespace kestrave::json::detail {

// Longest number token the array reader copies in the same pass as it finds its end.
inline constexpr std::int32_t kShortNumber = 32;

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
