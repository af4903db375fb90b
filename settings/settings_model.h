// What the settings window does to the settings file, apart from the window itself: the texts,
// choices and check marks it shows at opening, the writes of its edits, the pair of link check
// boxes, Save and the folder it opens.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrave {

// The edit boxes, in the order of their settings: the group robot, the notified group, the
// private robot, the directory, then the size limit, the ignored extensions and the free space
// floor.
enum class SettingsBox {
  kGroupRobot,
  kNotifyGroup,
  kPrivateRobot,
  kDirectory,
  kLargestFile,
  kIgnoredExtensions,
  kLeastFreeSpace
};
inline constexpr std::size_t kSettingsBoxCount = 7;
using SettingsTexts = std::array<std::string, kSettingsBoxCount>;

// The check marks of the two link boxes: "send the link back" and "do not".
struct LinkMarks {
  bool on = false;
  bool off = false;
  bool operator==(const LinkMarks&) const = default;
};
enum class LinkBox { kOn, kOff };

// The check boxes of the two switches, "记录文件" and "失败时回复".
enum class SettingsSwitch { kRecord, kReplyOnFailure };
inline constexpr std::size_t kSettingsSwitchCount = 2;

// What stands beside a control whose value the transfers cannot read.
inline constexpr std::string_view kUnreadableUnchanged = "无法识别，未改动";
inline constexpr std::string_view kUnreadableEdited = "无法识别，将被忽略";

// The drop-down of "分目录方式": its four values, and a fifth item holding a value it cannot
// read as it stands, so that the value is shown and kept until the operator picks another.
struct FolderChoice {
  std::vector<std::string> items;
  std::size_t selected = 0;
  std::string mark;
};

struct SwitchShown {
  bool checked = false;
  std::string mark;
};

// The window's content when it opens.
struct SettingsShown {
  // Each setting as it stands in the file.
  SettingsTexts texts;
  // Beside each box: empty, or kUnreadableUnchanged for a value the transfers cannot read.
  SettingsTexts marks;
  // The folder files go to while the directory setting is blank, shown in grey in the empty
  // box so that the operator sees it without it becoming a setting.
  std::string directoryCue;
  LinkMarks linkMarks;
  // The link setting as read, "否" when missing.
  std::string linkSetting;
  FolderChoice folders;
  std::array<SwitchShown, kSettingsSwitchCount> switches;
};

class SettingsModel {
 public:
  explicit SettingsModel(std::string settingsPath) : path_(std::move(settingsPath)) {}

  // Reads the settings as they stand and writes nothing: only the operator's edits and Save
  // write, so opening and closing the window leaves the file byte for byte as it was.
  SettingsShown Open();

  // A box's text changed: its setting takes the whole text, unaltered. Returns the box's mark:
  // kUnreadableEdited when the transfers cannot read the text, else empty.
  std::string ChangeText(SettingsBox box, std::string_view text) const;

  // `clicked` was clicked and the click has toggled it, giving `marks`. A click cannot clear
  // the checked box; checking one clears the other and writes the setting. Returns the marks
  // the window must show.
  LinkMarks Click(LinkBox clicked, LinkMarks marks) const;

  // The operator picked item `index` of the folder drop-down and its value is written: one of
  // the four, or the fifth item, the value found at opening, back as it was. Returns the mark.
  std::string ChooseFolders(std::size_t index) const;

  // A switch's check box was clicked to `checked`: writes "是" or "否".
  void Switch(SettingsSwitch which, bool checked) const;

  // Writes each text, unaltered, whose key does not already hold it, so that afterwards every
  // key holds what its box holds and the others keep their lines byte for byte. True only when
  // every write was stored.
  bool Save(const SettingsTexts& texts) const;

  // The folder files go to for the directory box's `text`, made when missing; empty when it
  // cannot be made.
  std::string FolderToOpen(std::string_view text) const;

  // The settings file as a person reads it in a message: its path, or its name alone while
  // the host has not yet named the data directory.
  std::string FileShown() const;

 private:
  std::string path_;
  std::string foldersAtOpening_;
};

}  // namespace kestrave
