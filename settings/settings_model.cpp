#include "settings/settings_model.h"

#include "settings/directory_setting.h"
#include "settings/settings.h"

namespace kestrave {
namespace {

constexpr std::array<std::string_view, kSettingsBoxCount> kBoxKeys = {
    kGroupRobotKey, kNotifyGroupKey, kPrivateRobotKey, kDirectoryKey};

std::string_view KeyOf(SettingsBox box) { return kBoxKeys[static_cast<std::size_t>(box)]; }

}  // namespace

SettingsShown SettingsModel::Open() const {
  SettingsShown shown;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    shown.texts[i] = ReadSetting(path_, kBoxKeys[i]);
  }
  shown.directoryCue = DirectoryOfSetting("");
  shown.linkSetting = ReadSetting(path_, kLinkReplyKey, "否");
  shown.marks = {shown.linkSetting == "是", shown.linkSetting == "否"};
  return shown;
}

bool SettingsModel::ChangeText(SettingsBox box, std::string_view text) const {
  return WriteSetting(path_, KeyOf(box), text);
}

LinkMarks SettingsModel::Click(LinkBox clicked, LinkMarks marks) const {
  const bool on = clicked == LinkBox::kOn;
  bool& mark = on ? marks.on : marks.off;
  if (!mark) {
    mark = true;
    return marks;
  }
  (on ? marks.off : marks.on) = false;
  WriteSetting(path_, kLinkReplyKey, on ? "是" : "否");
  return marks;
}

bool SettingsModel::Save(const SettingsTexts& texts) const {
  bool stored = true;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    stored = WriteSetting(path_, kBoxKeys[i], texts[i]) && stored;
  }
  return stored;
}

std::string SettingsModel::FileShown() const {
  return path_.empty() ? std::string(kSettingsFileName) : path_;
}

}  // namespace kestrave
