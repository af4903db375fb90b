#include "transfer/save_name.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrave {
namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// A lead byte standing alone would join whatever follows it into a character Windows refuses.
bool IsForbiddenInFileName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || IsLeadByte(byte) || std::strchr("<>\"|?*", c) != nullptr;
}

bool IsDotOrSpace(char c) { return c == '.' || c == ' '; }

// Start of the part after the last separator. Only characters are tested, never the second
// byte of a two-byte character, which may well be 0x5C or 0x7C.
std::size_t LastPartStart(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < name.size(); pos += FileNameCharLength(name, pos)) {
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
    const std::size_t length = FileNameCharLength(part, pos);
    const char c = part[pos];
    if (length == 1 && IsForbiddenInFileName(c)) {
      out += '_';
    } else {
      out.append(part.substr(pos, length));
    }
    if (length != 1 || !IsDotOrSpace(c)) kept = out.size();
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

// The first `count` characters of `text`.
std::string_view FirstChars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (; pos < text.size() && count > 0; --count) pos += FileNameCharLength(text, pos);
  return text.substr(0, pos);
}

// Stem and extension: the extension starts at the last dot unless that is the first byte.
// A dot is never a trail byte, so the byte search is safe.
struct NameParts {
  std::string_view stem, extension;
};

NameParts SplitAtExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// Stem, number and extension in at most `room` characters. A stem that has to be cut keeps
// kNumberRoom free when it can, ends in neither dot nor space and never becomes a device name.
std::optional<std::string> FitInRoom(NameParts parts, std::string_view number, std::size_t room) {
  room = std::min(room, kLongestFileName);
  const std::size_t numberChars = FileNameCharCount(number);
  const std::size_t extensionChars = FileNameCharCount(parts.extension);
  const auto joined = [&](std::string_view stem) {
    return std::string(stem).append(number).append(parts.extension);
  };
  if (FileNameCharCount(parts.stem) + numberChars + extensionChars <= room) {
    return joined(parts.stem);
  }
  if (room < numberChars + extensionChars + 1) return std::nullopt;
  const std::size_t spare = std::max(numberChars, kNumberRoom);
  const std::size_t keep = room >= extensionChars + spare + 1 ? room - extensionChars - spare
                                                              : room - extensionChars - numberChars;
  std::string stem(FirstChars(parts.stem, keep));
  while (!stem.empty() && IsDotOrSpace(stem.back())) stem.pop_back();
  if (!stem.empty() && IsDeviceName(joined(stem))) {
    stem = FirstChars(stem, FileNameCharCount(stem) - 1);
  }
  if (stem.empty()) return std::nullopt;
  return joined(stem);
}

}  // namespace

std::size_t FileNameCharLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const bool pair = IsLeadByte(lead) && pos + 1 < text.size() &&
                    IsTrailByte(static_cast<unsigned char>(text[pos + 1]));
  return pair ? 2 : 1;
}

std::size_t FileNameCharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += FileNameCharLength(text, pos)) ++count;
  return count;
}

std::optional<std::string> SaveName(std::string_view name, std::size_t room) {
  std::string safe = WindowsSafeForm(name.substr(LastPartStart(name)));
  if (safe.empty()) return std::nullopt;
  if (IsDeviceName(safe)) safe.insert(0, 1, '_');
  return FitInRoom(SplitAtExtension(safe), {}, room);
}

std::optional<std::string> NumberedSaveName(std::string_view saveName, unsigned number,
                                            std::size_t room) {
  const std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : std::string();
  return FitInRoom(SplitAtExtension(saveName), suffix, room);
}

std::string FoldedFileName(std::string_view text) {
  std::string out(text);
  for (std::size_t pos = 0; pos < out.size(); pos += FileNameCharLength(out, pos)) {
    if (out[pos] >= 'A' && out[pos] <= 'Z') out[pos] = static_cast<char>(out[pos] + 32);
  }
  return out;
}

}  // namespace kestrave
