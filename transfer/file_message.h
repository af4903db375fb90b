// Recognising the host's file code in a message text and cutting out what the transfer needs.
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// A file message is a text whose first five bytes are "[file" exactly. A null text is none.
bool IsFileMessage(const char* messageText);

// The identifier, name and size of a file as they stand in the file code, cut but not checked.
struct FileReference {
  std::string identifier;
  std::string name;
  // What follows ",fileSize=" up to the next "," or "]": the size in bytes, as given.
  std::string size;
};

// Private chats give the identifier after ",fileId="; group chats everything after "[file,".
FileReference CutPrivateFileMessage(std::string_view messageText);
FileReference CutGroupFileMessage(std::string_view messageText);

}  // namespace kestrave
