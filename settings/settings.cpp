/*
 * Reads and writes one section of an INI file through the Windows profile functions. ReadSetting
 * asks the system for a single key, while SettingsSection loads the section once and does the key
 * matching, trimming and unquoting itself, so a change to one way of reading must keep the other
 * in step. Blank paths and keys are turned away before any system call.
 */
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
  // The returned length leaves out the terminating NUL, so this cuts the buffer down to the value.
  value.resize(length);
  return value;
}

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == text.npos) return {};
  // For " a b" and a tab, the first kept position is 1 and the last is 3, so the length is 3 and
  // the inner blank stays.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Keys compare without case, as the profile functions compare them.
bool SameKey(std::string_view a, std::string_view b) {
  return a == b || lstrcmpiA(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// The value as the profile read gives it: one pair of enclosing quotes (single or double)
// dropped, and no longer than its buffer.
std::string ValueOf(std::string_view stored) {
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') &&
      stored.back() == stored.front()) {
    stored = stored.substr(1, stored.size() - 2);
  }
  return std::string(stored.substr(0, kValueBufferSize - 1));
}

}  // namespace

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    // The cast matters for GBK text: as a signed char, a byte above 127 is negative and would
    // count as blank.
    if (static_cast<unsigned char>(c) > 32) return false;
  }
  return true;
}

SettingsSection::SettingsSection(std::string_view settingsPath) {
  if (IsBlank(settingsPath)) return;
  const std::string path(settingsPath);
  // A list that fills the buffer may have been cut: read again into a larger one.
  for (DWORD size = 32768;; size *= 2) {
    text_.assign(size, '\0');
    const DWORD length = GetPrivateProfileSectionA(kSection, text_.data(), size, path.c_str());
    // A list that does not fit returns size - 2, so 32766 from the first buffer means another try
    // with 65536. At 16 MiB the loop stops growing and takes what it has.
    if (length + 2 < size || size >= (1u << 24)) {
      text_.resize(length);
      text_.push_back('\0');
      break;
    }
  }
  for (std::size_t start = 0; start < text_.size();) {
    // The view ends at the next NUL, which the one pushed above guarantees for the last entry too.
    // The entries point into text_, so it must not change after this loop.
    const std::string_view entry(text_.data() + start);
    if (!entry.empty()) entries_.push_back(entry);
    start += entry.size() + 1;
  }
}

std::string SettingsSection::Get(std::string_view key) const {
  if (IsBlank(key)) return {};
  for (const std::string_view entry : entries_) {
    const std::size_t equals = entry.find('=');
    // The first matching entry wins when a key occurs twice. An entry without '=' is all key, and
    // its value is empty.
    if (!SameKey(Trimmed(entry.substr(0, equals)), Trimmed(key))) continue;
    return equals == entry.npos ? std::string() : ValueOf(Trimmed(entry.substr(equals + 1)));
  }
  return {};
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
  // An empty value is passed as an empty text, not as null, which would make the system delete the
  // key.
  return WritePrivateProfileStringA(kSection, std::string(key).c_str(), std::string(value).c_str(),
                                    std::string(settingsPath).c_str()) != FALSE;
}

}  // namespace kestrave
