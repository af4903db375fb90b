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

// The text parsed and written again.
template <typename Text>
std::optional<Text> Reread(const Text& text, bool pretty) {
  JsonObject again;
  bool parsed;
  if constexpr (sizeof(text[0]) == 2) {
    parsed = again.ParseW(text);
  } else {
    parsed = again.ParseA(text);
  }
  if (!parsed) Fail("a written text does not parse");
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
