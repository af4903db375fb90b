// Writing a GBK text as a JSON string value.
#pragma once

#include <string>
#include <string_view>

namespace kestrave::media {

// Appends `text` in double quotes with the escapes of RFC 8259: '"' and '\' behind a backslash,
// the control characters as \b \f \n \r \t or \u00XX. Steps by GBK character, so a two-byte
// character whose second byte is '"' or '\' is copied whole and never escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace kestrave::media
