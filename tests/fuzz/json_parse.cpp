// Parser target: the input (behind an options byte) parsed as UTF-16 and as GBK. A text the
// writer made from a parsed document must parse again, and writing settles after one round
// (the only change a round may make is a lone line feed in a string read back as CR LF).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "json/json.h"

namespace {

using kestrave::fuzz::Fail;
using kestrave::json::JsonObject;

// A member of empty key (from "\u0000") is written as "" but never read: the parser refuses an
// empty key. Such a text is the one allowed not to parse.
template <typename Text>
bool HasEmptyKey(const Text& text) {
  for (auto opener : {'{', ','}) {
    Text member{static_cast<typename Text::value_type>(opener), '"', '"', ':'};
    if (text.find(member) != Text::npos) return true;
  }
  return false;
}

// The text parsed and written again; none for a text with an empty key.
template <typename Text>
std::optional<Text> Reread(const Text& text, bool pretty) {
  JsonObject again;
  bool parsed;
  if constexpr (sizeof(text[0]) == 2) {
    parsed = again.ParseW(text);
  } else {
    parsed = again.ParseA(text);
  }
  if (!parsed) {
    if (HasEmptyKey(text)) return std::nullopt;
    Fail("a written text does not parse");
  }
  if constexpr (sizeof(text[0]) == 2) {
    return again.ToJsonW(u"", pretty);
  } else {
    return again.ToJsonA("", pretty);
  }
}

void CheckRoundTrip(const JsonObject& document) {
  std::optional<std::u16string> twice = Reread(document.ToJsonW(), false);
  if (!twice) return;
  if (Reread(*twice, false) != twice) Fail("compact text changes on a second round");
  JsonObject settled;
  settled.ParseW(*twice);
  if (Reread(settled.ToJsonW(u"", true), false) != twice) Fail("pretty text reads differently");
  std::optional<std::string> narrow = Reread(settled.ToJsonA(), false);
  if (narrow && Reread(*narrow, false) != narrow) Fail("GBK text changes on a second round");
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
