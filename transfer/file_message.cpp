/*
 * Recognises file messages by their opening and cuts identifier, name and size out as texts.
 * Private and group messages differ only in the marker before the identifier.
 */
#include "transfer/file_message.h"

#include <algorithm>
#include <cstring>

#include "hostapi/text.h"

namespace kestrave {
namespace {

std::string CutFileSize(std::string_view messageText) {
  std::string size = TextBetween(messageText, ",fileSize=", "]");
  // Drops further fields after the size; without a comma, find gives npos and min keeps the whole
  // text.
  size.resize(std::min(size.size(), size.find(',')));
  return size;
}

FileReference CutFileMessage(std::string_view messageText, std::string_view identifierStart) {
  return {TextBetween(messageText, identifierStart, ",fileName="),
          TextBetween(messageText, ",fileName=", ",fileSize"), CutFileSize(messageText)};
}

}  // namespace

bool IsFileMessage(const char* messageText) {
  // Only the first five characters count.
  return messageText != nullptr && std::strncmp(messageText, "[file", 5) == 0;
}

FileReference CutPrivateFileMessage(std::string_view messageText) {
  return CutFileMessage(messageText, ",fileId=");
}

FileReference CutGroupFileMessage(std::string_view messageText) {
  return CutFileMessage(messageText, "[file,");
}

}  // namespace kestrave
