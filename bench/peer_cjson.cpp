// cJSON 1.7: a linked tree, one allocation per node and per text.
#include <cjson/cJSON.h>

#include <stdexcept>

#include "cases.h"

namespace kestrave::bench {
namespace {

// Deleting the root frees the whole tree below it.
struct Free {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Tree = std::unique_ptr<cJSON, Free>;

Tree Parsed(const Document& doc) {
  return Tree(cJSON_ParseWithLength(doc.utf8.data(), doc.utf8.size()));
}

// Follows the path one segment at a time. cJSON keeps children in a linked list, so members[2870]
// steps through the entries before it. The path is split on each call, and so inside the timing.
std::string TextAt(const cJSON* root, const std::string& path) {
  const cJSON* v = root;
  for (const Segment& s : SplitPath(path)) {
    v = s.index >= 0 ? cJSON_GetArrayItem(v, s.index)
                     : cJSON_GetObjectItemCaseSensitive(v, s.key.c_str());
    // A missing step ends the walk with an empty text.
    if (!v) return {};
  }
  if (cJSON_IsString(v)) return v->valuestring;
  // Numbers are held as double and printed with six decimals, so 12 becomes 12.000000.
  return cJSON_IsNumber(v) ? std::to_string(v->valuedouble) : std::string();
}

void AddFor(const Document& doc, Cases& out) {
  out.push_back({kParse,
                 "cjson",
                 &doc,
                 [&doc] {
                   Parsed(doc);
                   auto held = std::make_shared<Tree>();
                   // Without the reset, the assignment would free the previous tree within the
                   // timed run.
                   return Body{[held, &doc] { *held = Parsed(doc); }, [held] { held->reset(); }};
                 },
                 {}});
  out.push_back({kWrite,
                 "cjson",
                 &doc,
                 [&doc] {
                   // The tree moves from unique_ptr to shared_ptr because std::function needs a
                   // body it can copy.
                   std::shared_ptr<cJSON> d(Parsed(doc).release(), Free());
                   return Body{[d] {
                                 char* text = cJSON_PrintUnformatted(d.get());
                                 KeepAlive(text);
                                 // The caller owns the printed text; freeing it counts towards the
                                 // time of the write.
                                 cJSON_free(text);
                               },
                               {}};
                 },
                 {}});
  out.push_back({kPath,
                 "cjson",
                 &doc,
                 [&doc] {
                   std::shared_ptr<cJSON> d(Parsed(doc).release(), Free());
                   return Body{[d, &doc] { KeepAlive(TextAt(d.get(), doc.deepPath)); }, {}};
                 },
                 {}});
  // HeapOf holds the returned Tree until its second reading, so the nodes are still allocated when
  // counted.
  out.push_back(
      {kHeap, "cjson", &doc, {}, [&doc] { return HeapOf([&doc] { return Parsed(doc); }); }});
}

}  // namespace

void AddCJsonCases(const std::vector<Document>& docs, Cases& out) {
  for (const Document& d : docs) AddFor(d, out);
}

}  // namespace kestrave::bench
