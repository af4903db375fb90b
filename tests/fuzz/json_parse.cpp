// Parser target: the input (behind an options byte) parsed as UTF-16 and as GBK. What the
// writer writes parses back into the same tree (round_trip.h), and a GBK text read and written
// again settles after one round.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "json/json.h"
#include "round_trip.h"

namespace {

using kestrave::fuzz::Fail;
using kestrave::fuzz::Reread;
using kestrave::json::JsonObject;

void CheckGbkRoundTrip(const JsonObject& document) {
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
    kestrave::fuzz::CheckRoundTrip(wide);
    CheckGbkRoundTrip(wide);
  }
  if (position < 0) Fail("negative error position");
  JsonObject narrow;
  if (narrow.ParseA(bytes, options, &code, &position)) {
    kestrave::fuzz::CheckRoundTrip(narrow);
    CheckGbkRoundTrip(narrow);
  }
  return 0;
}
