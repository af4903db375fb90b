#include "transfer/file_message.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostapi/text.h"

namespace kestrave {
namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool IsForbiddenInFileName(char c) {
  return static_cast<unsigned char>(c) < 32 || std::strchr("<>\"|?*", c) != nullptr;
}

// Start of the part after the last separator. Only characters are tested, never the second
// byte of a two-byte character, which may well be 0x5C or 0x7C.
std::size_t LastPartStart(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < name.size(); pos += GbkCharLength(name, pos)) {
    if (IsPathSeparator(name[pos])) start = pos + 1;
  }
  return start;
}

// Replaces forbidden characters and drops trailing dots and spaces, which Windows would strip
// from the name anyway ("." and ".." end up empty).
std::string WindowsSafeForm(std::string_view part) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t pos = 0; pos < part.size();) {
    const std::size_t length = GbkCharLength(part, pos);
    const char c = part[pos];
    if (length == 1 && IsForbiddenInFileName(c)) {
      out += '_';
    } else {
      out.append(part.substr(pos, length));
    }
    if (length != 1 || (c != '.' && c != ' ')) kept = out.size();
    pos += length;
  }
  out.resize(kept);
  return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in any case, also before an extension.
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  base.erase(base.find_last_not_of(' ') + 1);
  std::transform(base.begin(), base.end(), base.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
  const std::string_view prefix = std::string_view(base).substr(0, 3);
  return base.size() == 4 && (prefix == "COM" || prefix == "LPT") && base[3] >= '1' &&
         base[3] <= '9';
}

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

std::optional<std::string> SaveName(std::string_view name) {
  std::string safe = WindowsSafeForm(name.substr(LastPartStart(name)));
  if (safe.empty()) return std::nullopt;
  if (IsDeviceName(safe)) safe.insert(0, 1, '_');
  return safe;
}

}  // namespace kestrave
