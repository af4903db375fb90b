// simdjson's DOM parser on the UTF-8 text: a far reference for parsing speed. One parser is
// kept across runs, as simdjson is meant to be used, so its buffers are reused; the document it
// holds lives in those buffers, which is what Heap counts.
#include <simdjson.h>

#include <stdexcept>

#include "cases.h"

namespace kestrave::bench {
namespace {

using simdjson::dom::element;
using simdjson::dom::parser;

// The parser with the document parsed into it.
std::unique_ptr<parser> Parsed(const simdjson::padded_string& text) {
  auto p = std::make_unique<parser>();
  if (p->parse(text).error()) throw std::runtime_error("simdjson: parse failed");
  return p;
}

std::string TextAt(element v, const std::string& path) {
  for (const Segment& s : SplitPath(path)) {
    auto next = s.index >= 0 ? v.at(static_cast<std::size_t>(s.index)) : v[s.key];
    if (next.error()) return {};
    v = next.value_unsafe();
  }
  if (v.is_string()) return std::string(std::string_view(v));
  if (v.is_int64()) return std::to_string(std::int64_t(v));
  if (v.is_number()) return std::to_string(double(v));
  return {};
}

void AddFor(const Document& doc, Cases& out) {
  auto text = std::make_shared<simdjson::padded_string>(doc.utf8);
  out.push_back({kParse,
                 "simdjson",
                 &doc,
                 [text] {
                   std::shared_ptr<parser> p = Parsed(*text);
                   return Body{[p, text] { KeepAlive(p->parse(*text).value_unsafe()); }, {}};
                 },
                 {}});
  out.push_back({kWrite,
                 "simdjson",
                 &doc,
                 [text] {
                   std::shared_ptr<parser> p = Parsed(*text);
                   element root = p->doc.root();
                   return Body{[p, root] { KeepAlive(simdjson::minify(root)); }, {}};
                 },
                 {}});
  out.push_back({kPath,
                 "simdjson",
                 &doc,
                 [text, &doc] {
                   std::shared_ptr<parser> p = Parsed(*text);
                   element root = p->doc.root();
                   return Body{[p, root, &doc] { KeepAlive(TextAt(root, doc.deepPath)); }, {}};
                 },
                 {}});
  out.push_back(
      {kHeap, "simdjson", &doc, {}, [text] { return HeapOf([text] { return Parsed(*text); }); }});
}

}  // namespace

void AddSimdjsonCases(const std::vector<Document>& docs, Cases& out) {
  for (const Document& d : docs) AddFor(d, out);
}

}  // namespace kestrave::bench
