// Parser target: the input (behind an options byte) parsed as UTF-16 and as GBK. What the
// writer writes parses back into the same tree: parse, write, parse, write gives the first tree
// and the first text again, compact and pretty. The one change a round may make is the
// parser's: \n after anything but a CR reads as CR LF, so a tree holding such a line feed is
// held to this from its second round on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "json/json.h"
#include "tree_dump.h"

namespace {

using kestrave::fuzz::DumpTree;
using kestrave::fuzz::Fail;
using kestrave::json::JsonObject;

// Whether a written text holds the escape \n behind anything but the escape \r.
bool HasLoneLineFeed(std::u16string_view text) {
  bool afterCr = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t letter = text[i] == u'\\' && i + 1 < text.size() ? text[++i] : 0;
    if (letter == u'n' && !afterCr) return true;
    afterCr = letter == u'r';
  }
  return false;
}

// The document parsed from text, which must parse.
template <typename Text>
JsonObject Reread(const Text& text) {
  JsonObject again;
  bool parsed;
  if constexpr (sizeof(text[0]) == 2) {
    parsed = again.ParseW(text);
  } else {
    parsed = again.ParseA(text);
  }
  if (!parsed) Fail("a written text does not parse");
  return again;
}

// The written text of document reads back into the same tree and is written the same again.
void CheckReadsBack(const JsonObject& document) {
  std::u16string text = document.ToJsonW();
  JsonObject again = Reread(text);
  if (DumpTree(again) != DumpTree(document)) Fail("a written text reads back into another tree");
  if (again.ToJsonW() != text) Fail("a written text is written again differently");
  if (DumpTree(Reread(document.ToJsonW(u"", true))) != DumpTree(document)) {
    Fail("a pretty text reads back into another tree");
  }
}

void CheckRoundTrip(const JsonObject& document) {
  if (!HasLoneLineFeed(document.ToJsonW())) {
    CheckReadsBack(document);
  } else {
    CheckReadsBack(Reread(document.ToJsonW()));
  }
  // GBK lacks some units, which the first round makes '?': the second changes nothing.
  std::string narrow = Reread(document.ToJsonA()).ToJsonA();
  if (Reread(narrow).ToJsonA() != narrow) Fail("GBK text changes on a second round");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrave::fuzz::FuzzInput input(data, size);
  std::int32_t options = input.Byte() & 3;
  std::string_view bytes = input.Rest();
  std::int32_t code = 0, position = 0;
  JsonObject wide;
  if (wide.ParseW(kestrave::fuzz::WideUnits(bytes), options, &code, &position)) {
    CheckRoundTrip(wide);
  }
  if (position < 0) Fail("negative error position");
  JsonObject narrow;
  if (narrow.ParseA(bytes, options, &code, &position)) CheckRoundTrip(narrow);
  return 0;
}
