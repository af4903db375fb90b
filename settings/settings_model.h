// What the settings window does to the settings file, apart from the window itself: the texts
// and check marks it shows at opening, the writes of its edits, the pair of link check boxes
// and Save.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrave {

// The four edit boxes, in the order of their settings: the group robot, the notified group,
// the private robot and the directory.
enum class SettingsBox { kGroupRobot, kNotifyGroup, kPrivateRobot, kDirectory };
inline constexpr std::size_t kSettingsBoxCount = 4;
using SettingsTexts = std::array<std::string, kSettingsBoxCount>;

// The check marks of the two link boxes: "send the link back" and "do not".
struct LinkMarks {
  bool on = false;
  bool off = false;
  bool operator==(const LinkMarks&) const = default;
};
enum class LinkBox { kOn, kOff };

// The window's content when it opens.
struct SettingsShown {
  // Each setting as it stands in the file.
  SettingsTexts texts;
  // The folder files go to while the directory setting is blank, shown in grey in the empty
  // box so that the operator sees it without it becoming a setting.
  std::string directoryCue;
  LinkMarks marks;
  // The link setting as read, "否" when missing.
  std::string linkSetting;
};

class SettingsModel {
 public:
  explicit SettingsModel(std::string settingsPath) : path_(std::move(settingsPath)) {}

  // Reads the five settings as they stand and writes nothing: only the operator's edits and
  // Save write, so opening and closing the window leaves the file byte for byte as it was.
  SettingsShown Open() const;

  // A box's text changed: its setting takes the whole text, unaltered. True when stored.
  bool ChangeText(SettingsBox box, std::string_view text) const;

  // `clicked` was clicked and the click has toggled it, giving `marks`. A click cannot clear
  // the checked box; checking one clears the other and writes the setting. Returns the marks
  // the window must show.
  LinkMarks Click(LinkBox clicked, LinkMarks marks) const;

  // Writes the four texts, unaltered; true only when every write was stored.
  bool Save(const SettingsTexts& texts) const;

  // The settings file as a person reads it in a message: its path, or its name alone while
  // the host has not yet named the data directory.
  std::string FileShown() const;

 private:
  std::string path_;
};

}  // namespace kestrave
