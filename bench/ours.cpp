// Our library: ParseW on the UTF-16 form, ParseA on the GBK form, both writers, GetTextA.
#include <json/json.h>

#include <optional>
#include <stdexcept>

#include "cases.h"

namespace kestrave::bench {
namespace {

using json::JsonObject;

// Fails the run instead of timing a parse that stopped early.
void Require(bool ok, const Document& doc, const char* what) {
  if (!ok) throw std::runtime_error(std::string("ours: ") + what + " failed on " + doc.name);
}

// Shared ownership, because the std::function that captures the result must be copyable and keeps
// the document alive after the builder returns.
std::shared_ptr<JsonObject> Parsed(const Document& doc) {
  auto d = std::make_shared<JsonObject>();
  std::int32_t code = 0, position = 0;
  if (!d->ParseW(doc.utf16, 1, &code, &position)) {
    throw std::runtime_error("ours: ParseW of " + doc.name + " gave " + std::to_string(code) +
                             " at " + std::to_string(position));
  }
  return d;
}

// Parses once on a trial object, so a bad text throws before any timing. The timed run then
// ignores the parse result, builds a fresh object in the shared optional and leaves it there for
// reset to destroy untimed.
template <typename Text, typename Parse>
Body ParseBody(const Document& doc, const Text& text, Parse parse) {
  JsonObject trial;
  Require(parse(trial, text), doc, "parse");
  auto held = std::make_shared<std::optional<JsonObject>>();
  // The text is held by reference, so the Document must outlive the body.
  return {[held, &text, parse] { parse(held->emplace(), text); }, [held] { held->reset(); }};
}

Body ParseWBody(const Document& doc) {
  return ParseBody(doc, doc.utf16,
                   [](JsonObject& d, const std::u16string& t) { return d.ParseW(t); });
}

Body ParseABody(const Document& doc) {
  return ParseBody(doc, doc.gbk, [](JsonObject& d, const std::string& t) { return d.ParseA(t); });
}

Body ToJsonWBody(const Document& doc) {
  auto d = Parsed(doc);
  // Accepts only documents whose root is written as an object.
  Require(d->ToJsonW().starts_with(u"{"), doc, "ToJsonW");
  return {[d] { KeepAlive(d->ToJsonW()); }, {}};
}

Body ToJsonABody(const Document& doc) {
  auto d = Parsed(doc);
  Require(d->ToJsonA().starts_with("{"), doc, "ToJsonA");
  return {[d] { KeepAlive(d->ToJsonA()); }, {}};
}

Body GetTextABody(const Document& doc) {
  auto d = Parsed(doc);
  // An empty text counts as a failed lookup, so deepPath must lead to a non-empty one.
  Require(!d->GetTextA(doc.deepPath).empty(), doc, "GetTextA");
  return {[d, &doc] { KeepAlive(d->GetTextA(doc.deepPath)); }, {}};
}

// Nothing is parsed here; the lambdas run when a driver calls them. They and the case refer to doc
// itself, so the vector holding it must neither move nor die before the cases.
void AddFor(const Document& doc, Cases& out) {
  out.push_back({kParseW, "ours", &doc, [&doc] { return ParseWBody(doc); }, {}});
  out.push_back({kParseA, "ours", &doc, [&doc] { return ParseABody(doc); }, {}});
  out.push_back({kToJsonW, "ours", &doc, [&doc] { return ToJsonWBody(doc); }, {}});
  out.push_back({kToJsonA, "ours", &doc, [&doc] { return ToJsonABody(doc); }, {}});
  out.push_back({kGetTextA, "ours", &doc, [&doc] { return GetTextABody(doc); }, {}});
  // The drivers recognise a heap case by heapBytes being set, hence the empty prepare.
  out.push_back({kHeap, "ours", &doc, {}, [&doc] { return OurHeapOf(doc.utf16); }});
}

}  // namespace

// Adds two differences: allocator bytes from HeapOf and the growth of MappedBytes. With 300 KB
// mapped before and 500 KB after the parse, 200 KB is added to the heap's share.
std::size_t OurHeapOf(const std::u16string& text) {
  json::ReleaseKept();
  const std::size_t mapped = json::MappedBytes();  // other documents'
  std::size_t ours = 0;
  const std::size_t heap = HeapOf([&text, &ours, mapped] {
    // Allocated on the heap so that the object's own size is counted too.
    auto d = std::make_unique<JsonObject>();
    if (!d->ParseW(text)) throw std::runtime_error("ours: a text to measure does not parse");
    // Must be read in here, while the document lives; HeapOf destroys it before returning.
    ours = json::MappedBytes() - mapped;
    return d;
  });
  return heap + ours;
}

void AddOurCases(const std::vector<Document>& docs, Cases& out) {
  for (const Document& d : docs) AddFor(d, out);
}

}  // namespace kestrave::bench
