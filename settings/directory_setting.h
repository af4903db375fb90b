// The directory received files go to, as the transfers and the settings window read the
// setting "自定义目录" (the rules in directory_text.h).
#pragma once

#include <string>
#include <string_view>

#include "settings/directory_text.h"

namespace kestrave {

// The user's desktop folder as the system names it (GBK, ending in a backslash); the empty text
// when the system names none.
std::string DesktopFolder();

// The plug-in's data folder: the folder of the settings file at `settingsPath`, ending in a
// backslash; empty while the host has not named it.
std::string DataFolderOf(std::string_view settingsPath);

// The folder a value of "自定义目录" names and where it came from (ChooseDirectory with the
// data folder of `settingsPath`, the desktop folder and the process's environment).
DirectoryChoice ChooseDirectoryOfSetting(std::string_view setting, std::string_view settingsPath);

// The folder files go to for a value of "自定义目录", ending in a backslash: the one place that
// decides it, for the transfers and for what the settings window shows. An unset value means
// the desktop folder, or without one "收到的文件\" in the data folder; never the root of a drive
// the value does not name.
std::string DirectoryOfSetting(std::string_view setting, std::string_view settingsPath);

// What the start log adds to the folder to say where it came from: empty for a folder the
// setting names as it stands.
std::string DirectorySourceNote(const DirectoryChoice& choice, std::string_view setting);

}  // namespace kestrave
