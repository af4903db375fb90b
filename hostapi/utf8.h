// UTF-8 and UTF-16, both ways, without the system: the record of received files is UTF-8 and
// the benchmark's documents come as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// Malformed UTF-8 sequences and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Whether `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates and nothing beyond U+10FFFF.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace kestrave
