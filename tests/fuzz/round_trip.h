// The writer's round trip, checked by the fuzz targets: what the writer writes of a tree parses
// back into the same tree, compact and pretty, escaped and, where no text needs an escape,
// unescaped. The one change a round may make is the parser's: \n after anything but a CR reads
// as CR LF, so a tree holding such a line feed is held to this from its second round on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "json/json.h"
#include "tree_dump.h"

namespace kestrave::fuzz {

// Whether a written text holds the escape \n behind anything but the escape \r.
inline bool HasLoneLineFeed(std::u16string_view text) {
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
json::JsonObject Reread(const Text& text) {
  json::JsonObject again;
  bool parsed;
  if constexpr (sizeof(text[0]) == 2) {
    parsed = again.ParseW(text);
  } else {
    parsed = again.ParseA(text);
  }
  if (!parsed) {
    if constexpr (sizeof(text[0]) == 2) Show("written", text);
    Fail("a written text does not parse");
  }
  return again;
}

// Whether a key or a string of the tree holds a unit of the escape tables (a slash in keys).
inline bool NeedsEscapes(const json::JsonNode& root) {
  auto escaped = [](std::u16string_view text, bool key) {
    for (char16_t unit : text) {
      if (unit == u'"' || unit == u'\\' || (unit >= 8 && unit <= 13 && unit != 11) ||
          (key && unit == u'/')) {
        return true;
      }
    }
    return false;
  };
  bool found = false;
  ForEachNode(root, [&](const json::JsonNode& node, std::size_t) {
    found = found || escaped(node.GetKeyW(u""), true) ||
            (node.GetTypeW(u"") == json::kString && escaped(node.GetTextW(u""), false));
  });
  return found;
}

// The written texts of document read back into its tree and are written the same again. With
// numbersAlike a number's kind is not compared, only its text: a double set as 2 is written 2,
// which reads as an integer.
inline void CheckReadsBack(const json::JsonObject& document, bool numbersAlike) {
  std::u16string text = document.ToJsonW(), pretty = document.ToJsonW(u"", true);
  std::u16string tree = DumpTree(document, numbersAlike);
  json::JsonObject again = Reread(text);
  if (DumpTree(again, numbersAlike) != tree) {
    Show("written", text);
    Fail("a written text reads back into another tree");
  }
  if (again.ToJsonW() != text) Fail("a written text is written again differently");
  if (DumpTree(Reread(pretty), numbersAlike) != tree) {
    Fail("a pretty text reads back into another tree");
  }
  if (!NeedsEscapes(document) && (document.ToJsonW(u"", false, false) != text ||
                                  document.ToJsonW(u"", true, false) != pretty)) {
    Fail("a text without escapes differs where no text needs one");
  }
}

// CheckReadsBack, from the second round on for a tree with a lone line feed.
inline void CheckRoundTrip(const json::JsonObject& document, bool numbersAlike = false) {
  if (!HasLoneLineFeed(document.ToJsonW())) {
    CheckReadsBack(document, numbersAlike);
  } else {
    CheckReadsBack(Reread(document.ToJsonW()), numbersAlike);
  }
}

}  // namespace kestrave::fuzz
