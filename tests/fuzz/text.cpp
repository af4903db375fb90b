// Text helper target: GBK stepping, the marker search, TextBetween and the conversions between
// GBK and UTF-16 (with their ASCII fast paths) on any bytes. The first byte picks where the
// text ends and the markers begin.
#include "hostapi/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "json/platform.h"

namespace {

using kestrave::fuzz::Fail;
using kestrave::fuzz::FuzzInput;
namespace platform = kestrave::json::platform;

// The character boundaries of text by GBK stepping; stepping ends exactly at its end.
std::vector<bool> Boundaries(std::string_view text) {
  std::vector<bool> boundary(text.size() + 1, false);
  std::size_t pos = 0;
  while (pos < text.size()) {
    boundary[pos] = true;
    std::size_t step = kestrave::GbkCharLength(text, pos);
    if (step != 1 && step != 2) Fail("a character of neither one nor two bytes");
    pos += step;
  }
  if (pos != text.size()) Fail("stepping passed the end");
  boundary[pos] = true;
  return boundary;
}

void CheckSearch(std::string_view text, std::string_view marker, std::size_t from) {
  std::vector<bool> boundary = Boundaries(text);
  if (from > text.size() || !boundary[from]) return;
  std::size_t found = kestrave::FindOnCharBoundary(text, marker, from);
  if (found == std::string_view::npos) {
    for (std::size_t pos = from; pos + marker.size() <= text.size(); ++pos) {
      if (boundary[pos] && text.substr(pos, marker.size()) == marker) Fail("a match was missed");
    }
    return;
  }
  if (found < from || !boundary[found] || text.substr(found, marker.size()) != marker) {
    Fail("a match that is none");
  }
}

void CheckBetween(std::string_view text, std::string_view start, std::string_view end) {
  std::string between = kestrave::TextBetween(text, start, end);
  if (!between.empty() && text.find(between) == std::string_view::npos) {
    Fail("TextBetween gave text that is not in the text");
  }
}

void CheckConversions(std::string_view bytes) {
  std::u16string wide = platform::GbkToUtf16(bytes);
  std::string narrow = platform::Utf16ToGbk(wide);
  // Once decoded, a text encodes and decodes to itself (unknown units became '?' on the way).
  if (platform::GbkToUtf16(narrow) != wide) Fail("GBK round trip changed a decoded text");
  std::u16string units = kestrave::fuzz::WideUnits(bytes);
  if (platform::GbkToUtf16(platform::Utf16ToGbk(units)).size() > units.size()) {
    Fail("encoding and decoding made a text longer");
  }
  // Converting the runs between ASCII runs one by one gives what one call of the code page
  // gives behind the leading ASCII run.
  const std::string_view cut = bytes.substr(0, bytes.find('\0'));
  std::u16string whole(cut.size(), u'\0');
  std::size_t lead = platform::WidenAscii(cut.data(), cut.size(), whole.data());
  if (lead < cut.size()) {
    lead += platform::DecodeGbkRun(cut.data() + lead, cut.size() - lead, whole.data() + lead);
  }
  if (whole.substr(0, lead) != wide) Fail("GbkToUtf16 by runs disagrees with one call");
  // The ASCII fast paths agree with the full conversions on the run they copy.
  std::vector<char16_t> widened(bytes.size());
  std::size_t ascii = platform::WidenAscii(bytes.data(), bytes.size(), widened.data());
  if (ascii > bytes.size() || wide.compare(0, ascii, widened.data(), ascii) != 0) {
    Fail("WidenAscii disagrees with GbkToUtf16");
  }
  std::vector<char> narrowed(units.size());
  std::size_t copied = platform::NarrowAscii(units.data(), units.size(), narrowed.data());
  if (copied > units.size() ||
      platform::Utf16ToGbk(units).compare(0, copied, narrowed.data(), copied) != 0) {
    Fail("NarrowAscii disagrees with Utf16ToGbk");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::size_t from = input.Byte();
  std::string_view start = input.Text(16), end = input.Text(16);
  std::string_view text = input.Rest();
  Boundaries(text);
  CheckSearch(text, start, from);
  CheckSearch(text, end, 0);
  CheckBetween(text, start, end);
  CheckConversions(text);
  return 0;
}
