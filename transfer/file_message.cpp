#include "transfer/file_message.h"

#include <cstring>

#include "hostapi/text.h"

namespace kestrave {
namespace {

FileReference CutFileMessage(std::string_view messageText, std::string_view identifierStart) {
  return {TextBetween(messageText, identifierStart, ",fileName="),
          TextBetween(messageText, ",fileName=", ",fileSize")};
}

}  // namespace

bool IsFileMessage(const char* messageText) {
  return messageText != nullptr && std::strncmp(messageText, "[file", 5) == 0;
}

FileReference CutPrivateFileMessage(std::string_view messageText) {
  return CutFileMessage(messageText, ",fileId=");
}

FileReference CutGroupFileMessage(std::string_view messageText) {
  return CutFileMessage(messageText, "[file,");
}

}  // namespace kestrave
