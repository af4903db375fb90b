// RapidJSON 1.1: the default DOM on UTF-8 and the UTF-16 DOM, whose strings are laid out as
// ours are. char16_t stands for the 16-bit wchar_t of Windows, so the layout is the same here.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <stdexcept>

#include "cases.h"

namespace kestrave::bench {
namespace {

using Utf16 = rapidjson::UTF16<char16_t>;
using Doc8 = rapidjson::Document;
using Doc16 = rapidjson::GenericDocument<Utf16>;

// Adds parse, write and heap cases on both the UTF-8 and the UTF-16 DOM, and a path case on UTF-8
// alone. Parsed is the step they share: it throws on malformed text and otherwise hands over a
// document that the write and path bodies keep alive and reuse from run to run. The cases refer to
// the elements of the vector they were made from, so it must outlive them without reallocating.
template <typename D, typename Text>
std::unique_ptr<D> Parsed(const Text& text) {
  auto d = std::make_unique<D>();
  d->Parse(text.c_str());
  if (d->HasParseError()) throw std::runtime_error("rapidjson: parse failed");
  return d;
}

template <typename D, typename Text>
Body ParseBody(const Text& text) {
  // This trial parse throws on malformed text before a body exists, because the body below does
  // not look at the parse error itself.
  Parsed<D>(text);
  auto held = std::make_shared<std::optional<D>>();
  return {[held, &text] { held->emplace().Parse(text.c_str()); }, [held] { held->reset(); }};
}

template <typename D>
Body WriteBody(std::shared_ptr<D> d) {
  using Enc = typename D::EncodingType;
  return {[d] {
            rapidjson::GenericStringBuffer<Enc> out;
            rapidjson::Writer<decltype(out), Enc, Enc> writer(out);
            d->Accept(writer);
            KeepAlive(out.GetString());
          },
          {}};
}

// Walks the path's segments and copies the leaf out as text, as GetTextA does.
std::string TextAt(const rapidjson::Value& root, const std::string& path) {
  const rapidjson::Value* v = &root;
  for (const Segment& s : SplitPath(path)) {
    if (s.index >= 0) {
      if (!v->IsArray() || static_cast<rapidjson::SizeType>(s.index) >= v->Size()) return {};
      v = &(*v)[s.index];
      continue;
    }
    // FindMember may only be called on an object, so this check has to come first.
    if (!v->IsObject()) return {};
    const auto m =
        v->FindMember(rapidjson::Value(rapidjson::StringRef(s.key.data(), s.key.size())));
    if (m == v->MemberEnd()) return {};
    v = &m->value;
  }
  if (v->IsString()) return std::string(v->GetString(), v->GetStringLength());
  // Integers must be tried before IsNumber, which accepts them too: 5 comes out as "5" here but
  // would be "5.000000" as a double. An unsigned value too large for int64 takes the double
  // branch.
  if (v->IsInt64()) return std::to_string(v->GetInt64());
  if (v->IsNumber()) return std::to_string(v->GetDouble());
  return {};
}

void AddFor(const Document& doc, Cases& out) {
  out.push_back({kParse, "rapidjson", &doc, [&doc] { return ParseBody<Doc8>(doc.utf8); }, {}});
  out.push_back(
      {kParse, "rapidjson.u16", &doc, [&doc] { return ParseBody<Doc16>(doc.utf16); }, {}});
  out.push_back({kWrite,
                 "rapidjson",
                 &doc,
                 [&doc] { return WriteBody(std::shared_ptr<Doc8>(Parsed<Doc8>(doc.utf8))); },
                 {}});
  out.push_back({kWrite,
                 "rapidjson.u16",
                 &doc,
                 [&doc] { return WriteBody(std::shared_ptr<Doc16>(Parsed<Doc16>(doc.utf16))); },
                 {}});
  out.push_back({kPath,
                 "rapidjson",
                 &doc,
                 [&doc] {
                   std::shared_ptr<Doc8> d = Parsed<Doc8>(doc.utf8);
                   return Body{[d, &doc] { KeepAlive(TextAt(*d, doc.deepPath)); }, {}};
                 },
                 {}});
  out.push_back({kHeap, "rapidjson", &doc, {}, [&doc] {
                   return HeapOf([&doc] { return Parsed<Doc8>(doc.utf8); });
                 }});
  out.push_back({kHeap, "rapidjson.u16", &doc, {}, [&doc] {
                   return HeapOf([&doc] { return Parsed<Doc16>(doc.utf16); });
                 }});
}

}  // namespace

void AddRapidJsonCases(const std::vector<Document>& docs, Cases& out) {
  for (const Document& d : docs) AddFor(d, out);
}

}  // namespace kestrave::bench
