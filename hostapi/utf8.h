// UTF-8 and UTF-16, both ways, without the system: the record of received files is UTF-8 and
// the benchmark's documents come as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// Malformed UTF-8 sequences and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace kestrave
