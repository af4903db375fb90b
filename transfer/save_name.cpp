#include "transfer/save_name.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "json/platform.h"

namespace kestrave {
namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A lead byte standing alone would join whatever follows it into a character Windows refuses.
// A colon would make "name:stream" an alternate stream of the file "name".
bool IsForbiddenInFileName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || IsLeadByte(byte) || std::strchr("<>:\"|?*", c) != nullptr;
}

// "C:" at the start names a drive, whatever follows it.
std::size_t DrivePrefixLength(std::string_view name) {
  const bool letter = name.size() >= 2 &&
                      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  return letter && name[1] == ':' ? 2 : 0;
}

bool IsDotOrSpace(char c) { return c == '.' || c == ' '; }

// Start of the part after the last separator. Only characters are tested, never the second
// byte of a two-byte character, which may well be 0x5C or 0x7C.
std::size_t LastPartStart(std::string_view name) {
  std::size_t start = DrivePrefixLength(name);
  for (std::size_t pos = start; pos < name.size(); pos += FileNameCharLength(name, pos)) {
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

// A name's size in the two counts that limit it: characters, as Windows counts a path, and
// bytes of UTF-8, as a Linux file system counts a name when the host runs under Wine.
struct NameSize {
  std::size_t chars = 0, bytes = 0;
  NameSize operator+(NameSize other) const { return {chars + other.chars, bytes + other.bytes}; }
  bool FitsIn(NameSize limit) const { return chars <= limit.chars && bytes <= limit.bytes; }
};

// UTF-8 bytes of one character as FileNameCharLength steps. Two-byte characters take three,
// except some in the rows of symbols, Greek, Cyrillic and accented Latin (leads 0xA1 to 0xA9),
// which are measured; a single byte above ASCII stands for a character of three.
std::size_t Utf8Length(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (lead < 0x80) return 1;
  if (character.size() == 1 || lead < 0xA1 || lead > 0xA9) return 3;
  const std::u16string wide = json::platform::GbkToUtf16(character);
  return wide.size() == 1 && wide[0] < 0x800 ? 2 : 3;
}

// The leading whole characters of `text` that fit in `limit`, and their size.
std::pair<std::string_view, NameSize> FirstChars(std::string_view text, NameSize limit) {
  std::size_t pos = 0;
  NameSize used;
  while (pos < text.size()) {
    const std::size_t length = FileNameCharLength(text, pos);
    const NameSize next = used + NameSize{1, Utf8Length(text.substr(pos, length))};
    if (!next.FitsIn(limit)) break;
    used = next;
    pos += length;
  }
  return {text.substr(0, pos), used};
}

NameSize SizeOf(std::string_view text) {
  return FirstChars(text, {text.size(), 3 * text.size()}).second;
}

// What a cut stem may keep of `limit`: room for the extension and kNumberRoom (or the number
// itself when it is longer) when there is, else for the extension and the number alone.
std::size_t KeptOf(std::size_t limit, std::size_t extension, std::size_t number,
                   std::size_t spare) {
  return limit >= extension + spare + 1 ? limit - extension - spare : limit - extension - number;
}

// Stem and extension: the extension starts at the last dot unless that is the first byte, and
// is one only when a name of one character, a number and it can be stored at all: a longer
// tail is cut like the rest of the name. A dot is never a trail byte, so the byte search is
// safe.
struct NameParts {
  std::string_view stem, extension;
};

NameParts SplitAtExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  const std::string_view extension = name.substr(dot);
  const NameSize smallest = SizeOf(extension) + NameSize{1 + kNumberRoom, 1 + kNumberRoom};
  if (!smallest.FitsIn({kLongestFileName, kLongestNameBytes})) return {name, {}};
  return {name.substr(0, dot), extension};
}

// Stem, number and extension in at most `room` characters and kLongestNameBytes bytes of UTF-8.
// A stem that has to be cut loses whole characters before the extension, keeps kNumberRoom
// free in both counts when it can, ends in neither dot nor space and never becomes a device
// name.
std::optional<std::string> FitInRoom(NameParts parts, std::string_view number, std::size_t room) {
  const NameSize limit{std::min(room, kLongestFileName), kLongestNameBytes};
  const NameSize numberSize = SizeOf(number);
  const NameSize extensionSize = SizeOf(parts.extension);
  const auto joined = [&](std::string_view stem) {
    return std::string(stem).append(number).append(parts.extension);
  };
  if ((SizeOf(parts.stem) + numberSize + extensionSize).FitsIn(limit)) return joined(parts.stem);
  if (!(numberSize + extensionSize + NameSize{1, 1}).FitsIn(limit)) return std::nullopt;
  const std::size_t spare = std::max(numberSize.chars, kNumberRoom);
  const NameSize keep{KeptOf(limit.chars, extensionSize.chars, numberSize.chars, spare),
                      KeptOf(limit.bytes, extensionSize.bytes, numberSize.bytes, spare)};
  std::string stem(FirstChars(parts.stem, keep).first);
  while (!stem.empty() && IsDotOrSpace(stem.back())) stem.pop_back();
  if (!stem.empty() && IsDeviceName(joined(stem))) {
    stem = FirstChars(stem, {FileNameCharCount(stem) - 1, keep.bytes}).first;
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
