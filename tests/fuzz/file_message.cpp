// File message target: recognising a file code, cutting identifier and name from it for both
// chats, and the save name made from any name. A save name is never empty, fits its room and
// holds no separator, no forbidden character, no lead byte without its trail byte and no
// trailing dot or space; its numbered copy differs from it and fits the same room.
#include "transfer/file_message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "transfer/save_name.h"

namespace {

using kestrave::fuzz::Fail;

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

void CheckSaveName(std::string_view name, std::size_t room) {
  using kestrave::FileNameCharLength;
  std::optional<std::string> saved = kestrave::SaveName(name, room);
  if (!saved) return;
  if (saved->empty()) Fail("an empty save name");
  if (kestrave::FileNameCharCount(*saved) > std::min(room, kestrave::kLongestFileName)) {
    Fail("a save name longer than its room");
  }
  // Characters as Windows reads them: a second byte may be 0x5C or 0x7C.
  std::size_t lastStart = 0;
  for (std::size_t pos = 0; pos < saved->size(); pos += FileNameCharLength(*saved, pos)) {
    lastStart = pos;
    if (FileNameCharLength(*saved, pos) != 1) continue;
    unsigned char c = static_cast<unsigned char>((*saved)[pos]);
    if (c < 32 || std::strchr("\\/:<>\"|?*", c)) Fail("a forbidden character in a save name");
    if (IsLeadByte(c)) Fail("a lead byte without its trail byte in a save name");
  }
  char last = saved->back();
  if (lastStart == saved->size() - 1 && (last == '.' || last == ' ')) {
    Fail("a save name ending in a dot or space");
  }
  std::optional<std::string> copy = kestrave::NumberedSaveName(*saved, 2, room);
  if (copy && (*copy == *saved || kestrave::FileNameCharCount(*copy) > room)) {
    Fail("a numbered copy equal to its name or longer than its room");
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
    CheckSaveName(cut.name, kestrave::kLongestFileName);
  }
  // Rooms from none to more than a file name may take.
  CheckSaveName(text, size % 300);
  return 0;
}
