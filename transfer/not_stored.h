// Why a received file was not stored, and the log line that tells the operator.
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// Each way a file is dropped after its download address was asked for.
enum class NotStoredReason {
  kNoDownloadAddress,  // the host's answer gave no download address
  kNoUsableName,       // nothing of the name is usable as a file name
  kNoRoomInPath,       // the directory's path leaves no room for the name
  kCopiesExhausted,    // every numbered copy of the name is taken or too long
  kFolderNotMade,      // the folder of the chat or month could not be made
};

// The reason in the operator's words.
std::string_view NotStoredText(NotStoredReason reason);

// The log line for the file of `name` (as the host named it): the name and the reason.
std::string NotStoredLogLine(std::string_view name, NotStoredReason reason);

}  // namespace kestrave
