// The directory received files go to, as the transfers and the settings window read the
// setting "自定义目录".
#pragma once

#include <string>
#include <string_view>

namespace kestrave {

// The user's desktop folder as the system names it (GBK, ending in a backslash); the empty text
// when the system names none.
std::string DesktopFolder();

// The directory a value of "自定义目录" names, ending in a backslash: a blank value (missing or
// empty included) means the desktop folder, any other value is taken as it is.
std::string DirectoryOfSetting(std::string_view setting);

}  // namespace kestrave
