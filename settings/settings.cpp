#include "settings/settings.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "json/platform.h"

namespace kestrave {
namespace {

// Far beyond any settings file; a larger one is read up to here.
constexpr DWORD kLargestFile = 16u << 20;

std::wstring WidePath(std::string_view path) {
  const std::u16string wide = json::platform::GbkToUtf16(path);
  return std::wstring(wide.begin(), wide.end());
}

// The file's bytes; an empty text for a missing file, none for one that cannot be read. Other
// readers and a writer that replaces the file are let in while it is read.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::string();
    return std::nullopt;
  }
  std::string bytes;
  char block[16384];
  DWORD read = 0;
  bool ok = true;
  while (bytes.size() < kLargestFile) {
    if (!ReadFile(file, block, sizeof block, &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    bytes.append(block, read);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<IniText> ReadIniFile(std::string_view settingsPath) {
  if (IsBlank(settingsPath)) return std::nullopt;
  const std::optional<std::string> bytes = ReadFileBytes(WidePath(settingsPath));
  if (!bytes) return std::nullopt;
  return IniText(*bytes);
}

// Writes `bytes` to a new file beside `path`, flushed to disk, and puts it in the place of
// `path`; a crash leaves either file whole. Replacing may briefly meet a reader that does not
// share deletion (an editor, a scanner): a few tries are made.
bool ReplaceFile(const std::wstring& path, const std::string& bytes) {
  // Windows refuses to replace a read-only file, Wine does not: refused alike.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  static std::atomic<unsigned> counter{0};
  const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++counter) + L".tmp";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  bool replaced = false;
  for (int attempt = 0; complete && !replaced && attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(20);
    replaced = MoveFileExW(temporary.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    const DWORD error = replaced ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
  }
  if (!replaced) DeleteFileW(temporary.c_str());
  return replaced;
}

// Writers of the settings file in this process take turns, so two edits never read the same
// old file and the second never drops the first.
std::mutex writeLock;

}  // namespace

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    // The cast matters for GBK text: as a signed char, a byte above 127 is negative and would
    // count as blank.
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

SettingsSection::SettingsSection(std::string_view settingsPath) : path_(settingsPath) {
  if (std::optional<IniText> text = ReadIniFile(settingsPath)) text_ = std::move(*text);
}

std::string SettingsSection::Get(std::string_view key) const { return Get(key, ""); }

std::string SettingsSection::Get(std::string_view key, std::string_view defaultValue) const {
  if (IsBlank(path_) || IsBlank(key)) return {};
  std::optional<std::string> value = text_.Get(kSettingsSection, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

std::string ReadSetting(std::string_view settingsPath, std::string_view key) {
  return ReadSetting(settingsPath, key, "");
}

std::string ReadSetting(std::string_view settingsPath, std::string_view key,
                        std::string_view defaultValue) {
  return SettingsSection(settingsPath).Get(key, defaultValue);
}

bool WriteSetting(std::string_view settingsPath, std::string_view key, std::string_view value) {
  if (IsBlank(settingsPath) || IsBlank(key)) return false;
  const std::lock_guard lock(writeLock);
  const std::wstring path = WidePath(settingsPath);
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return false;
  IniText text(*bytes);
  // A key that reads as the value already keeps its line as it stands: its quotes, and bytes
  // that are no character, are not written anew.
  if (text.Get(kSettingsSection, key) == value) return true;
  text.Set(kSettingsSection, key, value);
  const std::string changed = text.Bytes();
  // Storing the value the file holds already changes nothing, so nothing is written.
  if (changed == *bytes) return true;
  return ReplaceFile(path, changed);
}

}  // namespace kestrave
