// The name a received file is stored under: a plain Windows file name made from the name the
// host gives, short enough for the directory, and its numbered forms "name (2).ext", ... for
// copies of the same name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrave {

// Windows counts a path of up to 259 characters (one more for the terminating NUL) and a file
// name of up to 255; a Linux file system, where hosts also run under Wine, a name of up to 255
// bytes of UTF-8. A stored name keeps within 250 of them, so that a host that downloads under
// the name with ".part" or ".tmp" added first still finds room.
inline constexpr std::size_t kLongestPath = 259;
inline constexpr std::size_t kLongestFileName = 255;
inline constexpr std::size_t kLongestNameBytes = 250;

// Room kept for a " (N)" when a name has to be shortened, so that its numbered copies keep the
// same shortened stem up to " (99999)".
inline constexpr std::size_t kNumberRoom = 8;

// Bytes of the character at `pos` as Windows reads a GBK file name: a lead byte (0x81 to 0xFE)
// takes the next byte only when that is a trail byte (0x40 to 0x7E, 0x80 to 0xFE); any other
// byte, and a lead byte without its trail byte, is a character by itself.
std::size_t FileNameCharLength(std::string_view text, std::size_t pos);

// Characters of `text` by that reading, as Windows counts them in a path.
std::size_t FileNameCharCount(std::string_view text);

// The name a received file is stored under, at most `room` characters and kLongestNameBytes
// bytes of UTF-8: the last part of `name` after any backslash or slash, without a drive prefix
// ("C:") at the start, in a form Windows accepts as a plain file name. Forbidden characters
// (a colon among them, which would name a stream of the file) and lead bytes without their
// trail byte become "_", trailing dots and spaces go, and a device name such as "nul.txt" gets
// a leading "_". A name too long for either limit loses characters before its extension, whole
// characters only, until it fits both with kNumberRoom to spare in each; an "extension" too long
// to leave room for that is no extension, and the name is cut at its end. No save name when
// nothing usable is left or when `room` leaves no place for one character and the extension.
std::optional<std::string> SaveName(std::string_view name, std::size_t room = kLongestFileName);

// Copy `number` (2 and up) of the save name `saveName`: " (number)" before its last dot, or at
// its end when it has no dot but a leading one. Shortened as SaveName shortens to fit in
// `room`; none when the number leaves no place for one character and the extension. Number 1
// is the save name itself.
std::optional<std::string> NumberedSaveName(std::string_view saveName, unsigned number,
                                            std::size_t room = kLongestFileName);

// `text` with ASCII capitals in lower case, stepping by characters so that trail bytes stay: for
// texts matched without regard to ASCII case. Whole names are compared by FileNameKey.
std::string FoldedFileName(std::string_view text);

}  // namespace kestrave
