/*
 * Parses the signature text into a map from operation name to signature. ReadSignatures takes each
 * line that Lines keeps, splits it into arguments, result and names, and gives every listed name
 * the signature Parse builds. Malformed lines and unknown words throw instead of being skipped.
 */
#include "catalogue.h"

#include <stdexcept>

#include "catalogue_data.h"

namespace kestrave::testdata {
namespace {

// Plain words are looked up first, so "&i64[]" is not mistaken for a record array. Any other "&"
// word names a record: "&FriendInfo[]" gives RefRecordArray and sets `record` to "FriendInfo";
// otherwise `record` is left alone.
HostWord WordOf(std::string_view word, std::string& record) {
  static const std::map<std::string_view, HostWord> kPlain = {
      {"i32", HostWord::I32},           {"i64", HostWord::I64},
      {"bool", HostWord::Bool},         {"f64", HostWord::F64},
      {"text", HostWord::Text},         {"bytes", HostWord::Bytes},
      {"callback", HostWord::Callback}, {"&i32", HostWord::RefI32},
      {"&i64", HostWord::RefI64},       {"&text", HostWord::RefText},
      {"&bytes", HostWord::RefBytes},   {"&i64[]", HostWord::RefI64Array},
  };
  if (auto it = kPlain.find(word); it != kPlain.end()) return it->second;
  if (!word.starts_with('&')) throw std::invalid_argument("unknown word " + std::string(word));
  const bool array = word.ends_with("[]");
  record = word.substr(1, word.size() - 1 - (array ? 2 : 0));
  return array ? HostWord::RefRecordArray : HostWord::RefRecord;
}

HostResult ResultOf(std::string_view word) {
  static const std::map<std::string_view, HostResult> kResults = {{"none", HostResult::None},
                                                                  {"text", HostResult::Text},
                                                                  {"i32", HostResult::I32},
                                                                  {"i64", HostResult::I64},
                                                                  {"bool", HostResult::Bool}};
  // An unknown result word throws std::out_of_range.
  return kResults.at(word);
}

Signature Parse(std::string_view args, std::string_view result) {
  Signature s;
  s.result = ResultOf(result);
  if (args == "none") return s;
  for (std::string_view word : Split(args, ", ")) {
    if (word.starts_with('[')) {
      // The bit is set before the word is added, so the size is its index: "i64, [i32]" yields
      // optional == 2.
      s.optional |= 1u << s.words.size();
      word = word.substr(1, word.size() - 2);
    }
    s.words.push_back(WordOf(word, s.record));
  }
  return s;
}

}  // namespace

// The parts are views into `text`, which must outlive them. An empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // At the last part `end` is npos, and substr cuts the oversized length to what remains.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + separator.size();
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line : Split(text, "\n"))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

Catalogue ReadSignatures() {
  Catalogue c;
  for (std::string_view line : Lines(kSignatures)) {
    const std::vector<std::string_view> cells = Split(line, " | ");
    if (cells.size() != 3) throw std::invalid_argument("bad line " + std::string(line));
    const Signature s = Parse(cells[0], cells[1]);
    for (std::string_view name : Split(cells[2], ", ")) {
      // A repeated name keeps its last signature, while its count rises to 2 and exposes the
      // repetition.
      c.signatures[std::string(name)] = s;
      ++c.occurrences[std::string(name)];
    }
  }
  return c;
}

}  // namespace kestrave::testdata
