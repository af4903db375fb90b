#include "transfer/list_items.h"

#include <array>

#include "hostapi/text.h"

namespace kestrave {
namespace {

constexpr std::array<std::string_view, 8> kSeparators = {",",  ";",  " ",  "\t",
                                                         "，", "；", "、", "　"};

bool IsSeparator(std::string_view character) {
  for (const std::string_view s : kSeparators) {
    if (character == s) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string_view> ListItems(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= text.size();) {
    const std::size_t length = pos < text.size() ? GbkCharLength(text, pos) : 0;
    if (pos == text.size() || IsSeparator(text.substr(pos, length))) {
      if (pos > start) items.push_back(text.substr(start, pos - start));
      if (pos == text.size()) break;
      start = pos + length;
    }
    pos += length;
  }
  return items;
}

}  // namespace kestrave
