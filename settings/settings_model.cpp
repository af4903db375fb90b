#include "settings/settings_model.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "json/platform.h"
#include "settings/directory_setting.h"
#include "settings/settings.h"
#include "transfer/transfer_options.h"

namespace kestrave {
namespace {

constexpr std::array<std::string_view, kSettingsBoxCount> kBoxKeys = {
    kGroupRobotKey,  kNotifyGroupKey,       kPrivateRobotKey,  kDirectoryKey,
    kLargestFileKey, kIgnoredExtensionsKey, kLeastFreeSpaceKey};

constexpr std::array<std::string_view, kSettingsSwitchCount> kSwitchKeys = {kRecordKey,
                                                                            kReplyOnFailureKey};

std::string_view KeyOf(SettingsBox box) { return kBoxKeys[static_cast<std::size_t>(box)]; }

// Whether the transfers cannot read `text` as the value of the option in `field`.
bool OptionUnreadable(std::string OptionTexts::*field, std::string_view text) {
  OptionTexts texts;
  texts.*field = std::string(text);
  return !ParseTransferOptions(texts).unreadable.empty();
}

// The option a box edits; null for the five settings, which the window takes as they come.
std::string OptionTexts::*OptionOf(SettingsBox box) {
  switch (box) {
    case SettingsBox::kLargestFile:
      return &OptionTexts::largest;
    case SettingsBox::kIgnoredExtensions:
      return &OptionTexts::ignoredExtensions;
    case SettingsBox::kLeastFreeSpace:
      return &OptionTexts::leastFree;
    default:
      return nullptr;
  }
}

bool BoxUnreadable(SettingsBox box, std::string_view text) {
  std::string OptionTexts::*field = OptionOf(box);
  return field && OptionUnreadable(field, text);
}

FolderChoice ShowFolders(const std::string& value) {
  FolderChoice choice;
  choice.items.assign(std::begin(kFolderRuleNames), std::end(kFolderRuleNames));
  for (std::size_t i = 0; i < choice.items.size(); ++i) {
    if (choice.items[i] == value) choice.selected = i;
  }
  if (OptionUnreadable(&OptionTexts::folders, value)) {
    choice.items.push_back(value);
    choice.selected = choice.items.size() - 1;
    choice.mark = kUnreadableUnchanged;
  }
  return choice;
}

SwitchShown ShowSwitch(std::string OptionTexts::*field, const std::string& value) {
  if (!OptionUnreadable(field, value)) return {value == "是", ""};
  return {false, "“" + value + "”" + std::string(kUnreadableUnchanged)};
}

}  // namespace

SettingsShown SettingsModel::Open() {
  const SettingsSection settings(path_);
  SettingsShown shown;
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    shown.texts[i] = settings.Get(kBoxKeys[i]);
    if (BoxUnreadable(static_cast<SettingsBox>(i), shown.texts[i])) {
      shown.marks[i] = kUnreadableUnchanged;
    }
  }
  shown.directoryCue = DirectoryOfSetting("", path_);
  shown.linkSetting = settings.Get(kLinkReplyKey, "否");
  shown.linkMarks = {shown.linkSetting == "是", shown.linkSetting == "否"};
  foldersAtOpening_ = settings.Get(kFolderRuleKey);
  shown.folders = ShowFolders(foldersAtOpening_);
  shown.switches = {ShowSwitch(&OptionTexts::record, settings.Get(kRecordKey)),
                    ShowSwitch(&OptionTexts::replyOnFailure, settings.Get(kReplyOnFailureKey))};
  return shown;
}

std::string SettingsModel::ChangeText(SettingsBox box, std::string_view text) const {
  WriteSetting(path_, KeyOf(box), text);
  return BoxUnreadable(box, text) ? std::string(kUnreadableEdited) : std::string();
}

LinkMarks SettingsModel::Click(LinkBox clicked, LinkMarks marks) const {
  const bool on = clicked == LinkBox::kOn;
  bool& mark = on ? marks.on : marks.off;
  // An unset mark means the click has just cleared the checked box, so it is set again and nothing
  // is written.
  if (!mark) {
    mark = true;
    return marks;
  }
  (on ? marks.off : marks.on) = false;
  WriteSetting(path_, kLinkReplyKey, on ? "是" : "否");
  return marks;
}

std::string SettingsModel::ChooseFolders(std::size_t index) const {
  const bool found = index >= std::size(kFolderRuleNames);
  WriteSetting(path_, kFolderRuleKey, found ? foldersAtOpening_ : kFolderRuleNames[index]);
  return found ? std::string(kUnreadableUnchanged) : std::string();
}

void SettingsModel::Switch(SettingsSwitch which, bool checked) const {
  WriteSetting(path_, kSwitchKeys[static_cast<std::size_t>(which)], checked ? "是" : "否");
}

bool SettingsModel::Save(const SettingsTexts& texts) const {
  bool stored = true;
  // A key that already holds its box's text keeps its line (WriteSetting leaves it), so a
  // value the window shows as it found it stays byte for byte.
  for (std::size_t i = 0; i < kSettingsBoxCount; ++i) {
    // The write stands before `&& stored`, so one failure does not keep the remaining texts from
    // being written.
    stored = WriteSetting(path_, kBoxKeys[i], texts[i]) && stored;
  }
  return stored;
}

std::string SettingsModel::FolderToOpen(std::string_view text) const {
  const std::string folder = DirectoryOfSetting(text, path_);
  const std::u16string wide = json::platform::GbkToUtf16(folder);
  const auto* path = reinterpret_cast<const wchar_t*>(wide.c_str());
  const int made = SHCreateDirectoryExW(nullptr, path, nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return {};
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return folder;
}

std::string SettingsModel::FileShown() const {
  return path_.empty() ? std::string(kSettingsFileName) : path_;
}

}  // namespace kestrave
