// File message target: recognising a file code, cutting identifier and name from it for both
// chats, and the save name made from any name. A save name is never empty, fits its room and
// holds no separator, no forbidden character, no lead byte without its trail byte and no
// trailing dot or space; the forms a name book hands out for it are distinct and fit the same
// room. (A numbered copy may spell the name itself, when its stem already ends in that number
// and fills the room; the book then skips it as taken.)
#include "transfer/file_message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "transfer/file_name_key.h"
#include "transfer/save_name.h"
#include "transfer/save_name_book.h"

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
  kestrave::SaveNameBook book;
  const auto none = [](const std::string&) { return false; };
  std::optional<std::string> forms[3];
  for (auto& form : forms) {
    form = book.Reserve("D:\\", *saved, room, none);
    if (form && kestrave::FileNameCharCount(*form) > room) Fail("a form longer than its room");
  }
  if (forms[0] != saved) Fail("the first form is not the save name itself");
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (forms[i] && forms[j] &&
          kestrave::FileNameKey(*forms[i]) == kestrave::FileNameKey(*forms[j])) {
        Fail("the book handed out one name twice");
      }
    }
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
