// File message target: recognising a file code, cutting identifier and name from it for both
// chats, and the save name made from any name. A save name is never empty and holds no
// separator, no forbidden character and no trailing dot or space.
#include "transfer/file_message.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "hostapi/text.h"

namespace {

using kestrave::fuzz::Fail;

void CheckSaveName(std::string_view name) {
  std::optional<std::string> saved = kestrave::SaveName(name);
  if (!saved) return;
  if (saved->empty()) Fail("an empty save name");
  // Only single-byte characters are looked at: a second byte may be 0x5C or 0x7C.
  for (std::size_t pos = 0; pos < saved->size(); pos += kestrave::GbkCharLength(*saved, pos)) {
    if (kestrave::GbkCharLength(*saved, pos) != 1) continue;
    unsigned char c = static_cast<unsigned char>((*saved)[pos]);
    if (c < 32 || std::strchr("\\/:<>\"|?*", c)) Fail("a forbidden character in a save name");
  }
  char last = saved->back();
  std::size_t lastStart = 0;
  for (std::size_t pos = 0; pos < saved->size(); pos += kestrave::GbkCharLength(*saved, pos)) {
    lastStart = pos;
  }
  if (lastStart == saved->size() - 1 && (last == '.' || last == ' ')) {
    Fail("a save name ending in a dot or space");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (kestrave::IsFileMessage(text.c_str()) != (text.compare(0, 5, "[file") == 0)) {
    Fail("IsFileMessage disagrees with the first five bytes");
  }
  for (const kestrave::FileReference& cut :
       {kestrave::CutPrivateFileMessage(text), kestrave::CutGroupFileMessage(text)}) {
    if (cut.identifier.size() > text.size() || cut.name.size() > text.size()) {
      Fail("a cut longer than the message");
    }
    CheckSaveName(cut.name);
  }
  CheckSaveName(text);
  return 0;
}
