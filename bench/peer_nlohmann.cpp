// nlohmann/json 3.11: `json` (members sorted in a map) and `ordered_json` (insertion order,
// as ours keeps it).
#include <nlohmann/json.hpp>
#include <optional>

#include "cases.h"

namespace kestrave::bench {
namespace {

// Adds parse, write, path and heap cases for each document, once with each of nlohmann's two JSON
// types. The write and path cases parse while their body is being built, so the body itself only
// dumps or walks a finished tree. The cases refer to the elements of the vector they were made
// from, so it must outlive them without reallocating.
template <typename J>
Body ParseBody(const std::string& text) {
  auto held = std::make_shared<std::optional<J>>();
  return {[held, &text] { held->emplace(J::parse(text)); }, [held] { held->reset(); }};
}

template <typename J>
std::string TextAt(const J& root, const std::string& path) {
  const J* v = &root;
  for (const Segment& s : SplitPath(path)) {
    if (s.index >= 0) {
      // An index past the end gives the empty text, as does an index into anything but an array: 3
      // fails on an array of 3 elements.
      if (!v->is_array() || static_cast<std::size_t>(s.index) >= v->size()) return {};
      v = &(*v)[s.index];
      continue;
    }
    // find returns end() on a value that is not an object, so a key applied to an array or a
    // number needs no type check.
    const auto m = v->find(s.key);
    if (m == v->end()) return {};
    v = &*m;
  }
  if (v->is_string()) return v->template get_ref<const std::string&>();
  return v->is_number() ? v->dump() : std::string();
}

template <typename J>
void AddFor(const Document& doc, const std::string& lib, Cases& out) {
  out.push_back({kParse, lib, &doc, [&doc] { return ParseBody<J>(doc.utf8); }, {}});
  out.push_back({kWrite,
                 lib,
                 &doc,
                 [&doc] {
                   auto d = std::make_shared<J>(J::parse(doc.utf8));
                   return Body{[d] { KeepAlive(d->dump()); }, {}};
                 },
                 {}});
  out.push_back({kPath,
                 lib,
                 &doc,
                 [&doc] {
                   auto d = std::make_shared<J>(J::parse(doc.utf8));
                   return Body{[d, &doc] { KeepAlive(TextAt(*d, doc.deepPath)); }, {}};
                 },
                 {}});
  out.push_back({kHeap, lib, &doc, {}, [&doc] {
                   return HeapOf([&doc] { return std::make_unique<J>(J::parse(doc.utf8)); });
                 }});
}

}  // namespace

void AddNlohmannCases(const std::vector<Document>& docs, Cases& out) {
  for (const Document& d : docs) {
    AddFor<nlohmann::json>(d, "nlohmann", out);
    AddFor<nlohmann::ordered_json>(d, "nlohmann.ordered", out);
  }
}

}  // namespace kestrave::bench
