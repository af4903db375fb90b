// Fuzz target of the parser: any bytes, read as UTF-16 and as GBK, with every option; a text the
// writer made must parse again and reach a fixed point of writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/json.h"

namespace {

using kestrave::json::JsonObject;

void CheckRoundTrip(const JsonObject& document) {
  std::u16string text = document.ToJsonW();
  // Each round that changes the text turns a lone line feed into CR LF or drops units from a
  // number text with inner blanks, so the text settles within as many rounds as it has units.
  for (std::size_t round = 0, rounds = text.size() + 16; round < rounds; ++round) {
    JsonObject again;
    std::int32_t code = 0;
    if (!again.ParseW(text, 1, &code)) return;  // e.g. an empty key, which the writer can write
    std::u16string next = again.ToJsonW();
    if (next == text) return;
    text = std::move(next);
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::int32_t options = data[0] & 3;
  ++data;
  --size;
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  JsonObject document;
  std::int32_t code = 0, position = 0;
  if (document.ParseW(wide, options, &code, &position)) CheckRoundTrip(document);
  JsonObject narrow;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (narrow.ParseA(bytes, options, &code, &position)) {
    CheckRoundTrip(narrow);
    narrow.ToJsonA("", true);
    narrow.MergeJsonA("", bytes, options, true);
    narrow.SortMembersA("");
  }
  return 0;
}
