// A tree as one text, read through the public operations: every node in document order with
// its kind, key, text and child count. Two trees are the same when their dumps are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace kestrave::fuzz {

// A count or length as two units, so that no field can run into the next.
inline void AppendCount(std::u16string& out, std::size_t count) {
  out += static_cast<char16_t>(count >> 16 & 0xffff);
  out += static_cast<char16_t>(count & 0xffff);
}

inline void AppendField(std::u16string& out, std::u16string_view field) {
  AppendCount(out, field.size());
  out += field;
}

// Calls visit on every node below root and on root, in document order. Walks with a stack of
// its own: a document may be nested as deep as its text is long.
template <typename Visit>
void ForEachNode(const json::JsonNode& root, Visit visit) {
  std::vector<json::JsonNode> stack{root}, children;
  while (!stack.empty()) {
    json::JsonNode node = std::move(stack.back());
    stack.pop_back();
    children.clear();
    node.GetChildrenW(u"", children);
    visit(node, children.size());
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back(std::move(*child));
    }
  }
}

// A number without text (a cleared number of the library before it made them null) dumps as
// null, so that the model check compares the two. With numbersAlike an integer dumps as a
// double: the text alone tells the number.
inline std::u16string DumpTree(const json::JsonNode& root, bool numbersAlike = false) {
  std::u16string out;
  ForEachNode(root, [&out, numbersAlike](const json::JsonNode& node, std::size_t children) {
    std::int32_t kind = node.GetTypeW(u"");
    std::u16string text = node.GetTextW(u"");
    if ((kind == json::kDouble || kind == json::kInteger) && text.empty()) kind = json::kNull;
    if (numbersAlike && kind == json::kInteger) kind = json::kDouble;
    out += static_cast<char16_t>(u'1' + kind);
    AppendField(out, node.GetKeyW(u""));
    AppendField(out, text);
    AppendCount(out, children);
  });
  return out;
}

}  // namespace kestrave::fuzz
