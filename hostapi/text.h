// GBK text helpers shared by the whole plug-in: the character stepping rule, marker search
// and the text between two markers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrave {

// Bytes taken by the GBK character at `pos`: a byte of 0x80 or above leads a two-byte
// character, any other byte is a character by itself. A lead byte that is the last byte of the
// text counts alone, so stepping never passes the end (or a terminating NUL).
inline std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size() ? 2 : 1;
}

// First position at or after `from` where `marker` starts on a character boundary, or npos.
// `from` must itself be a character boundary. An empty marker matches at `from`.
std::size_t FindOnCharBoundary(std::string_view text, std::string_view marker,
                               std::size_t from = 0);

// Position of the last character of `text` that is one of the single-byte characters `chars`,
// or npos. Steps by character, so the second byte of a two-byte character never counts.
std::size_t FindLastCharOf(std::string_view text, std::string_view chars);

// The text between the first occurrence of `startMarker` and the first occurrence of
// `endMarker` after it; empty when either is missing. "#引号" in a marker stands for '"'.
std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker);

}  // namespace kestrave
