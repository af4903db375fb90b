// Merge and sort target: a document and a second text from the front of the input, then a
// script of merges (text, members, elements, from the other document or from inside the same
// one) and sorts (by key, and with a comparison that answers from the input, consistent or
// not). Checks that a merge into an empty object gives a copy of the merged text, that sorting
// keeps the members and orders them, and that no comparison makes a sort lose or repeat a node.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "json/json.h"

namespace {

using kestrave::fuzz::Fail;
using kestrave::fuzz::FuzzInput;
using kestrave::fuzz::WideBytes;
using kestrave::json::JsonNode;
using kestrave::json::JsonObject;

std::string ScriptPath(FuzzInput& input) { return kestrave::fuzz::PathText(input, 16); }

// The nodes below the node at path, in their order.
std::vector<const kestrave::json::ValueNode*> Children(const JsonNode& node,
                                                       const std::string& path) {
  std::vector<JsonNode> children;
  node.GetChildrenA(path, children);
  std::vector<const kestrave::json::ValueNode*> nodes;
  for (const JsonNode& child : children) nodes.push_back(child.GetNode());
  return nodes;
}

// A sort moves nodes around: the same nodes are there before and after.
void CheckSameMembers(std::vector<const kestrave::json::ValueNode*> before,
                      std::vector<const kestrave::json::ValueNode*> after) {
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (before != after) Fail("sorting lost or repeated a member");
}

// The keys are read through the path the sort took: the W form of a path's bytes is another
// path when they are not ASCII.
void CheckKeyOrder(const JsonNode& node, const std::string& path, bool descending, bool noCase) {
  std::vector<JsonNode> members;
  node.GetChildrenA(path, members);
  std::vector<std::u16string> keys;
  for (const JsonNode& member : members) keys.push_back(member.GetKeyW(u""));
  auto compare =
      noCase ? kestrave::json::platform::CompareTextNoCase : kestrave::json::platform::CompareText;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    int order = compare(keys[i - 1].c_str(), keys[i].c_str());
    if (descending ? order < 0 : order > 0) Fail("members not in key order");
  }
}

// A comparison answered from the input's bytes, by turns: a script may make it inconsistent.
struct Answers {
  std::string_view bytes;
  std::size_t next = 0;
};

std::int32_t AnswerFromInput(const JsonNode&, const JsonNode&, std::intptr_t value) {
  auto* answers = reinterpret_cast<Answers*>(value);
  if (answers->bytes.empty()) return 0;
  char byte = answers->bytes[answers->next++ % answers->bytes.size()];
  return static_cast<std::int8_t>(byte);
}

// A consistent comparison: by kind, then by text.
std::int32_t ByText(const JsonNode& first, const JsonNode& second, std::intptr_t) {
  std::int32_t kinds = first.GetTypeA("") - second.GetTypeA("");
  return kinds ? kinds : first.GetTextA("").compare(second.GetTextA(""));
}

void CheckMergeIntoEmpty(std::string_view text, std::int32_t options) {
  JsonObject parsed;
  if (!parsed.ParseA(text, options) || parsed.GetTypeA("") != kestrave::json::kObject) return;
  JsonObject merged;
  merged.ResetA();
  merged.MergeJsonA("", text, options, true);
  // Members are added as copies, and a copy may carry its numbers' formatted text.
  JsonObject copied;
  copied.ResetA();
  copied.SetCopyA("", parsed);
  std::string written = merged.ToJsonA();
  if (written != parsed.ToJsonA() && written != copied.ToJsonA()) {
    Fail("merge into an empty object is no copy");
  }
}

// Copies from inside the document may double it (an array appended to itself, an object's
// members merged into one of its members), so a script makes only a few of them.
constexpr int kMostCopies = 6;

void RunStep(JsonObject& document, const JsonObject& other, std::string_view text, FuzzInput& input,
             int& copies) {
  std::uint8_t op = input.Byte();
  std::string path = ScriptPath(input);
  if ((op % 8 == 2 || op % 8 == 3) && ++copies > kMostCopies) return;
  switch (op % 8) {
    case 0:
      document.MergeJsonA(path, text, op >> 6, op & 8);
      break;
    case 1:
      document.MergeJsonW(WideBytes(path), WideBytes(text), op >> 6, op & 8);
      break;
    case 2:
    case 3: {
      // From the other document, or from inside this one once the target is made.
      std::string from = ScriptPath(input);
      JsonNode target = document.GetOrCreateA(path);
      JsonNode source = op & 8 ? other.GetParentA(from + "[0]") : document.GetParentA(from);
      if (op % 8 == 2) {
        target.MergeMembersA("", source);
      } else {
        target.AppendElementsA("", source);
      }
      break;
    }
    case 4: {
      auto before = Children(document, path);
      bool descending = op & 8, noCase = op & 16;
      document.SortMembersA(path, descending, noCase);
      CheckSameMembers(before, Children(document, path));
      if (document.GetTypeA(path) == kestrave::json::kObject) {
        CheckKeyOrder(document, path, descending, noCase);
      }
      break;
    }
    case 5: {
      auto before = Children(document, path);
      Answers answers{input.Text(64)};
      document.SortA(path, AnswerFromInput, reinterpret_cast<std::intptr_t>(&answers));
      CheckSameMembers(before, Children(document, path));
      break;
    }
    case 6: {
      auto before = Children(document, path);
      document.SortA(path, ByText);
      auto after = Children(document, path);
      CheckSameMembers(before, after);
      std::vector<JsonNode> children;
      document.GetChildrenA(path, children);
      for (std::size_t i = 1; i < children.size(); ++i) {
        if (ByText(children[i - 1], children[i], 0) > 0) Fail("elements not in order");
      }
      break;
    }
    default:
      document.ToJsonW(WideBytes(path), op & 8);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::int32_t options = input.Byte() & 3;
  std::string_view first = input.Text(65536), second = input.Text(65536);
  JsonObject document, other;
  document.ParseA(first, options);
  other.ParseA(second, options);
  CheckMergeIntoEmpty(second, options);
  int copies = 0;
  for (int step = 0; step < 32 && !input.Empty(); ++step) {
    RunStep(document, other, second, input, copies);
  }
  document.ToJsonA("", true);
  return 0;
}
