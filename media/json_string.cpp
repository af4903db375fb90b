/*
 * Walks a text one GBK character at a time and appends it as a quoted JSON string. Each step
 * copies one character whole or, for a single byte that JSON forbids unescaped, writes a backslash
 * and its escape.
 */
#include "media/json_string.h"

#include "hostapi/text.h"

namespace kestrave::media {
namespace {

// The short escape of a byte, or 0 when it has none.
char ShortEscape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return 0;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t step = GbkCharLength(text, pos);
    const auto c = static_cast<unsigned char>(text[pos]);
    if (step == 1 && (c < 0x20 || c == '"' || c == '\\')) {
      out += '\\';
      if (const char e = ShortEscape(c)) {
        out += e;
      } else {
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    } else {
      out.append(text.substr(pos, step));
    }
    pos += step;
  }
  out += '"';
}

}  // namespace kestrave::media
