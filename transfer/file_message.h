// Recognising the host's file code in a message text and cutting out what the transfer needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrave {

// A file message is a text whose first five bytes are "[file" exactly. A null text is none.
bool IsFileMessage(const char* messageText);

// The identifier and name of a file as they stand in the file code, cut but not checked.
struct FileReference {
  std::string identifier;
  std::string name;
};

// Private chats give the identifier after ",fileId="; group chats everything after "[file,".
FileReference CutPrivateFileMessage(std::string_view messageText);
FileReference CutGroupFileMessage(std::string_view messageText);

// The name a received file is stored under: the last part of `name` after any backslash, slash
// or colon, in a form Windows accepts as a plain file name. Forbidden characters become "_",
// trailing dots and spaces go, and a device name such as "nul.txt" gets a leading "_". No save
// name when nothing usable is left.
std::optional<std::string> SaveName(std::string_view name);

}  // namespace kestrave
