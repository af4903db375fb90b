// Our operations on many nodes at once, which no peer has: merging a text into a document of
// its shape, sorting, and changing every level of a deep tree through handles. The documents
// are generated deep, wide or full of equal keys, the shapes where such an operation can cost
// the square of the size.
#include <json/json.h>

#include <optional>
#include <stdexcept>

#include "cases.h"

namespace kestrave::bench {
namespace {

using json::JsonNode;
using json::JsonObject;

constexpr int kDepth = 1000;
constexpr int kWalkDepth = 10000;
constexpr int kWidth = 10000;

Document Generated(std::string name, std::string text) {
  Document doc;
  doc.name = std::move(name);
  doc.utf8 = std::move(text);
  return doc;
}

// {"k":{"k":...leaf...}} nested depth times.
std::string Nested(int depth, const std::string& leaf) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"k\":";
  return text + leaf + std::string(static_cast<std::size_t>(depth), '}');
}

// {"m0":v(0),"m1":v(1),...}
template <typename Value>
std::string Wide(int width, Value value) {
  std::string text = "{";
  for (int i = 0; i < width; ++i) {
    text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + value(i);
  }
  return text + "}";
}

// [{"k":i%5,"i":i},...]: five keys, each a fifth of the items.
std::string FewKeys(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    text += (i ? ",{\"k\":" : "{\"k\":") + std::to_string(i * 7 % 5) +
            ",\"i\":" + std::to_string(i) + "}";
  }
  return text + "]";
}

std::shared_ptr<JsonObject> Parsed(const std::string& text) {
  auto d = std::make_shared<JsonObject>();
  if (!d->ParseA(text)) throw std::runtime_error("ours: a generated document did not parse");
  return d;
}

// Merging a text into a document of the same shape; each run merges the same text again.
Body MergeBody(const std::string& target, const std::string& text) {
  auto d = Parsed(target);
  if (!d->MergeJsonA("", text)) throw std::runtime_error("ours: MergeJsonA failed");
  return {[d, &text] { KeepAlive(d->MergeJsonA("", text)); }, {}};
}

std::int32_t ByKey(const JsonNode& first, const JsonNode& second, std::intptr_t) {
  return first.GetInt32A("k") - second.GetInt32A("k");
}

// Sorting a freshly parsed document; the parse runs outside the timing.
template <typename Sort>
Body SortBody(const std::string& text, Sort sort) {
  auto held = std::make_shared<std::shared_ptr<JsonObject>>(Parsed(text));
  return {[held, sort] { sort(**held); }, [held, &text] { *held = Parsed(text); }};
}

// A handle walked down every level, setting a member on each.
Body WalkBody(const std::string& text) {
  auto d = Parsed(text);
  return {[d] {
            JsonNode level = d->Clone();
            for (int i = 0; i < kWalkDepth; ++i, level = level.GetItemA("", 0)) {
              level.SetInt32A("v", i);
            }
          },
          {}};
}

}  // namespace

void AddOurBulkCases(Cases& out) {
  static const std::vector<Document> docs = {
      Generated("nested", Nested(kDepth, "2")),
      Generated("wide", Wide(kWidth, [](int i) { return std::to_string(i + 1); })),
      Generated("few_keys", FewKeys(kWidth)),
      Generated("deep", Nested(kWalkDepth, "0")),
  };
  static const std::string nestedTarget = Nested(kDepth, "1");
  static const std::string wideTarget = Wide(kWidth, [](int i) { return std::to_string(i); });
  const Document &nested = docs[0], &wide = docs[1], &fewKeys = docs[2], &deep = docs[3];
  out.push_back({kMergeJsonA,
                 "ours",
                 &nested,
                 [&nested] { return MergeBody(nestedTarget, nested.utf8); },
                 {}});
  out.push_back(
      {kMergeJsonA, "ours", &wide, [&wide] { return MergeBody(wideTarget, wide.utf8); }, {}});
  out.push_back(
      {kSortA,
       "ours",
       &fewKeys,
       [&fewKeys] { return SortBody(fewKeys.utf8, [](JsonObject& d) { d.SortA("", ByKey, 0); }); },
       {}});
  out.push_back(
      {kSortMembersA,
       "ours",
       &wide,
       [&wide] { return SortBody(wide.utf8, [](JsonObject& d) { d.SortMembersA("", 1); }); },
       {}});
  out.push_back({kDeepWalk, "ours", &deep, [&deep] { return WalkBody(deep.utf8); }, {}});
}

}  // namespace kestrave::bench
