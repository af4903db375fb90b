/*
 * Searches GBK text by stepping whole characters from a known boundary, so a match can't begin
 * inside a two-byte character. TextBetween builds on this: it expands the quote word in both
 * markers, finds the start marker, then looks for the end marker behind it.
 */
#include "hostapi/text.h"

namespace kestrave {
namespace {

// Markers may spell a double quote as "#引号" so that callers can write it inside a text.
std::string ExpandQuoteWord(std::string_view marker) {
  static constexpr std::string_view kQuoteWord = "#引号";
  std::string out;
  out.reserve(marker.size());
  std::size_t pos = 0;
  while (pos < marker.size()) {
    // substr clips at the end of the marker, so a cut-off quote word compares unequal and is
    // copied as ordinary text.
    if (marker.substr(pos, kQuoteWord.size()) == kQuoteWord) {
      out += '"';
      pos += kQuoteWord.size();
      continue;
    }
    const std::size_t step = GbkCharLength(marker, pos);
    out.append(marker.substr(pos, step));
    pos += step;
  }
  return out;
}

}  // namespace

std::size_t FindOnCharBoundary(std::string_view text, std::string_view marker, std::size_t from) {
  // The bytes 0x81 0x7D form one character; a search for "}" (0x7D) steps over both. A `from`
  // beyond the text runs no iteration and gives npos.
  for (std::size_t pos = from; pos + marker.size() <= text.size();
       pos += GbkCharLength(text, pos)) {
    if (text.compare(pos, marker.size(), marker) == 0) return pos;
  }
  return std::string_view::npos;
}

std::size_t FindLastCharOf(std::string_view text, std::string_view chars) {
  std::size_t found = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size(); pos += GbkCharLength(text, pos)) {
    if (GbkCharLength(text, pos) == 1 && chars.find(text[pos]) != std::string_view::npos)
      found = pos;
  }
  return found;
}

std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker) {
  const std::string start = ExpandQuoteWord(startMarker);
  const std::string end = ExpandQuoteWord(endMarker);
  const std::size_t found = FindOnCharBoundary(text, start);
  if (found == std::string_view::npos) return {};
  const std::size_t s = found + start.size();
  // Starts right after the start marker, so equal markers still find two separate occurrences.
  const std::size_t e = FindOnCharBoundary(text, end, s);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(s, e - s));
}

}  // namespace kestrave
