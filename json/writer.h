// Writes a node and everything below it as JSON text in UTF-16.
#pragma once

#include <cstdint>
#include <string>

#include "json/tree.h"

namespace kestrave::json::detail {

// Compact, or with pretty objects spread over CR LF lines indented by TABs (arrays stay on one
// line). Numbers are written with their stored text. Returns false when memory ran out (out then
// holds the text written so far).
bool WriteJson(const ValueNode* node, bool pretty, bool escape, std::int32_t capacity,
               std::u16string& out);

}  // namespace kestrave::json::detail
