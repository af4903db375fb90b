#include "settings/directory_setting.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "json/platform.h"
#include "settings/settings.h"

namespace kestrave {
namespace {

std::string WithBackslash(std::string directory) {
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

}  // namespace

std::string DesktopFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(
          SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path)) ||
      path[0] == L'\0') {
    return {};
  }
  return WithBackslash(json::platform::Utf16ToGbk(reinterpret_cast<const char16_t*>(path)));
}

std::string DirectoryOfSetting(std::string_view setting) {
  // Without a desktop the blank value keeps its old meaning, the root of the current drive.
  if (IsBlank(setting)) return WithBackslash(DesktopFolder());
  return WithBackslash(std::string(setting));
}

}  // namespace kestrave
