// The directory setting "自定义目录" as operators write it, read into the folder it names:
// the rules that need nothing of the system beyond the environment's values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrave {

// The folder, under the plug-in's data folder, that files go to when no directory is set and
// the system names no desktop folder.
inline constexpr std::string_view kFallbackFolderName = "收到的文件\\";

// The value of an environment variable (GBK), or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Whether the setting names no folder: nothing but blanks (ASCII ones or the full-width "　"),
// or a lone "\" or "/", which is what an empty box of an earlier settings window stored.
bool IsUnsetDirectory(std::string_view setting);

// The setting as a plain directory path ending in a backslash: each %NAME% replaced by the
// variable's value (a name that is not set stays as written), forward slashes read as
// backslashes, blanks and dots at the end of each folder name dropped as Windows drops them
// ("." and ".." kept), empty folder names dropped, and a drive without a backslash ("D:x")
// taken from the drive's root. Nothing is added that the setting does not say.
std::string NormalDirectory(std::string_view setting, const EnvironmentLookup& lookup);

// Where the folder came from, for the start log.
enum class DirectorySource {
  kWritten,     // the setting names an absolute folder
  kRelative,    // the setting names a folder inside the data folder
  kDesktop,     // no setting: the desktop folder
  kDataFolder,  // no setting and no desktop: kFallbackFolderName in the data folder
};

struct DirectoryChoice {
  // Ending in a backslash; empty only when the folder depends on a data folder not yet known.
  std::string folder;
  DirectorySource source;
};

// The folder a setting names: an unset one means `desktop` (ending in a backslash), or when
// that is empty the fallback folder in `dataFolder`; a relative one is taken inside
// `dataFolder`, since the host's working folder may change while it runs, and one that starts
// with a single "\" on the data folder's drive.
DirectoryChoice ChooseDirectory(std::string_view setting, std::string_view dataFolder,
                                std::string_view desktop, const EnvironmentLookup& lookup);

}  // namespace kestrave
