// The plug-in's settings: section "系统配置" of the INI file at `settingsPath`, read from the file
// on every use so that an edit in the settings window counts from the next message on. The file
// is read and written by the plug-in itself (IniText), in the encoding it was saved in: GBK,
// UTF-8 with or without a byte-order mark, or UTF-16 LE with one; the values are GBK texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

namespace kestrave {

inline constexpr std::string_view kSettingsFileName = "系统配置.ini";
// The one section the settings live in.
inline constexpr std::string_view kSettingsSection = "系统配置";

// The keys of the section: the robot and the group of group transfers, the robot of private
// transfers, the directory received files go to, and whether the link is sent back ("是").
inline constexpr std::string_view kGroupRobotKey = "群聊机器人";
inline constexpr std::string_view kNotifyGroupKey = "通知群";
inline constexpr std::string_view kPrivateRobotKey = "私聊机器人";
inline constexpr std::string_view kDirectoryKey = "自定义目录";
inline constexpr std::string_view kLinkReplyKey = "是否开启返回文件链接";

// Whether `text` holds nothing but control characters and blanks (codes up to 32): such a path,
// key or directory names nothing.
bool IsBlank(std::string_view text);

// The stored value, trimmed and unquoted as the profile functions do (IniText::Get); the empty
// text when the key is missing. An empty path (before the host has named the data directory) or key
// reads as the empty text without touching any file.
std::string ReadSetting(std::string_view settingsPath, std::string_view key);
// As above, with `defaultValue` for a missing key, section or file.
std::string ReadSetting(std::string_view settingsPath, std::string_view key,
                        std::string_view defaultValue);

// The whole section read from the file at once, for a message that needs many keys: one read
// of the file instead of one per key. Each value is what ReadSetting (without a default) gives
// for the key at the moment of the read.
class SettingsSection {
 public:
  // A blank path reads nothing, as ReadSetting does.
  explicit SettingsSection(std::string_view settingsPath);
  std::string Get(std::string_view key) const;
  // As ReadSetting with a default: `defaultValue` for a missing key, section or file.
  std::string Get(std::string_view key, std::string_view defaultValue) const;

  // The path the section was read from.
  const std::string& Path() const { return path_; }
  // The file's text as read: its encoding, and whether it mixes encodings.
  const IniText& Text() const { return text_; }

 private:
  std::string path_;
  IniText text_;
};

// Stores `value` under `key`, creating file and section as needed, in the file's encoding (a new
// file is GBK); true when it was stored. The key's line is replaced, or one is added to the
// section; every other byte of the file stays. Writers in the process take turns, and the file
// is replaced whole by a complete copy, so a crash mid-write leaves the old file or the new one.
// An empty path or key writes nothing and counts as refused; so does a file that exists but
// cannot be read.
bool WriteSetting(std::string_view settingsPath, std::string_view key, std::string_view value);

}  // namespace kestrave
