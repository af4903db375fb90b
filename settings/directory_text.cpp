#include "settings/directory_text.h"

#include <vector>

#include "hostapi/text.h"

namespace kestrave {
namespace {

constexpr std::string_view kFullWidthBlank = "\xA1\xA1";

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// Each %NAME% the lookup knows replaced by its value. '%' is never the second byte of a GBK
// character, so the search steps by byte.
std::string Expanded(std::string_view text, const EnvironmentLookup& lookup) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t open = text.find('%', pos);
    const std::size_t close = open == text.npos ? text.npos : text.find('%', open + 1);
    if (close == text.npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const std::optional<std::string> value = name.empty() ? std::nullopt : lookup(name);
    if (value) {
      out.append(*value);
      pos = close + 1;
    } else {
      // The closing '%' may open the next name, as in "%不存在%APPDATA%".
      out.append(text.substr(open, close - open));
      pos = close;
    }
  }
  return out;
}

// The folder name without the blanks and dots at its end; "." and ".." as they are.
std::string_view TrimmedFolderName(std::string_view name) {
  if (name == "." || name == "..") return name;
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  return name;
}

// The folder names between backslashes, stepping by GBK character: a backslash byte may be
// the second byte of a character.
std::vector<std::string_view> FolderNames(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= path.size();) {
    if (pos == path.size() || path[pos] == '\\') {
      names.push_back(path.substr(start, pos - start));
      start = pos + 1;
      if (pos == path.size()) break;
      ++pos;
      continue;
    }
    pos += GbkCharLength(path, pos);
  }
  return names;
}

}  // namespace

bool IsUnsetDirectory(std::string_view setting) {
  std::string rest;
  for (std::size_t pos = 0; pos < setting.size();) {
    const std::size_t length = GbkCharLength(setting, pos);
    const std::string_view c = setting.substr(pos, length);
    if (!(length == 1 && static_cast<unsigned char>(c[0]) <= 32) && c != kFullWidthBlank)
      rest.append(c);
    pos += length;
  }
  return rest.empty() || rest == "\\" || rest == "/";
}

std::string NormalDirectory(std::string_view setting, const EnvironmentLookup& lookup) {
  std::string path = Expanded(setting, lookup);
  for (std::size_t pos = 0; pos < path.size(); pos += GbkCharLength(path, pos)) {
    if (path[pos] == '/') path[pos] = '\\';
  }
  std::string_view rest = path;
  // The root the path starts from, as written: a share, a drive or the current drive's root.
  const std::size_t root = rest.starts_with("\\\\") ? 2
                           : HasDrive(rest)         ? 2
                           : rest.starts_with('\\') ? 1
                                                    : 0;
  std::string out(rest.substr(0, root));
  if (HasDrive(rest)) out.push_back('\\');
  rest.remove_prefix(root);
  for (const std::string_view name : FolderNames(rest)) {
    const std::string_view trimmed = TrimmedFolderName(name);
    if (!trimmed.empty()) out.append(trimmed).append("\\");
  }
  return out;
}

DirectoryChoice ChooseDirectory(std::string_view setting, std::string_view dataFolder,
                                std::string_view desktop, const EnvironmentLookup& lookup) {
  if (IsUnsetDirectory(setting)) {
    if (!desktop.empty()) return {std::string(desktop), DirectorySource::kDesktop};
    if (dataFolder.empty()) return {"", DirectorySource::kDataFolder};
    return {std::string(dataFolder) + std::string(kFallbackFolderName),
            DirectorySource::kDataFolder};
  }
  std::string folder = NormalDirectory(setting, lookup);
  if (folder.starts_with("\\\\") || HasDrive(folder)) return {folder, DirectorySource::kWritten};
  if (dataFolder.empty()) return {"", DirectorySource::kRelative};
  if (folder.starts_with('\\')) {
    // Rooted on the data folder's drive; the root itself is what the setting wrote.
    const std::string drive = HasDrive(dataFolder) ? std::string(dataFolder.substr(0, 2)) : "";
    return {drive + folder, DirectorySource::kWritten};
  }
  return {std::string(dataFolder) + folder, DirectorySource::kRelative};
}

}  // namespace kestrave
