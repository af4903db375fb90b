// The items of a setting that holds a list, such as "exe,apk" or "123456、654321".
#pragma once

#include <string_view>
#include <vector>

namespace kestrave {

// The non-empty items of `text` (GBK) between separators: commas, semicolons, "、" and blanks,
// half- or full-width. A two-byte character is never split, so its trail byte cannot be taken
// for a separator.
std::vector<std::string_view> ListItems(std::string_view text);

}  // namespace kestrave
