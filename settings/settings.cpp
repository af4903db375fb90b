#include "settings/settings.h"

#include <windows.h>

namespace kestrave {
namespace {

constexpr char kSection[] = "系统配置";
constexpr DWORD kValueBufferSize = 10240;

std::string ReadProfileValue(std::string_view settingsPath, std::string_view key,
                             const char* defaultValue) {
  if (IsBlank(settingsPath) || IsBlank(key)) return {};
  const std::string path(settingsPath);
  const std::string keyText(key);
  std::string value(kValueBufferSize, '\0');
  const DWORD length = GetPrivateProfileStringA(kSection, keyText.c_str(), defaultValue,
                                                value.data(), kValueBufferSize, path.c_str());
  value.resize(length);
  return value;
}

}  // namespace

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

std::string ReadSetting(std::string_view settingsPath, std::string_view key) {
  return ReadProfileValue(settingsPath, key, "");
}

std::string ReadSetting(std::string_view settingsPath, std::string_view key,
                        std::string_view defaultValue) {
  return ReadProfileValue(settingsPath, key, std::string(defaultValue).c_str());
}

bool WriteSetting(std::string_view settingsPath, std::string_view key, std::string_view value) {
  if (IsBlank(settingsPath) || IsBlank(key)) return false;
  return WritePrivateProfileStringA(kSection, std::string(key).c_str(), std::string(value).c_str(),
                                    std::string(settingsPath).c_str()) != FALSE;
}

}  // namespace kestrave
