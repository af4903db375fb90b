#include "settings/directory_setting.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "hostapi/text.h"
#include "json/platform.h"

namespace kestrave {
namespace {

std::wstring Wide(std::string_view text) {
  const std::u16string wide = json::platform::GbkToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(const wchar_t* text) {
  return json::platform::Utf16ToGbk(reinterpret_cast<const char16_t*>(text));
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const std::wstring wideName = Wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Narrow(value.c_str());
    }
    value.resize(length);
  }
}

}  // namespace

std::string DesktopFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(
          SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path)) ||
      path[0] == L'\0') {
    return {};
  }
  std::string folder = Narrow(path);
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::string DataFolderOf(std::string_view settingsPath) {
  const std::size_t slash = FindLastCharOf(settingsPath, "\\/");
  return slash == std::string_view::npos ? std::string()
                                         : std::string(settingsPath.substr(0, slash + 1));
}

DirectoryChoice ChooseDirectoryOfSetting(std::string_view setting, std::string_view settingsPath) {
  return ChooseDirectory(setting, DataFolderOf(settingsPath),
                         IsUnsetDirectory(setting) ? DesktopFolder() : std::string(),
                         EnvironmentValue);
}

std::string DirectoryOfSetting(std::string_view setting, std::string_view settingsPath) {
  return ChooseDirectoryOfSetting(setting, settingsPath).folder;
}

std::string DirectorySourceNote(const DirectoryChoice& choice, std::string_view setting) {
  switch (choice.source) {
    case DirectorySource::kDataFolder:
      return "（找不到桌面文件夹，保存到插件数据目录下的“" +
             std::string(kFallbackFolderName.substr(0, kFallbackFolderName.size() - 1)) + "”）";
    case DirectorySource::kRelative:
      return "（自定义目录“" + std::string(setting) + "”按插件数据目录读取）";
    case DirectorySource::kWritten:
    case DirectorySource::kDesktop:
      break;
  }
  return {};
}

}  // namespace kestrave
