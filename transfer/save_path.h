// Where a received file is downloaded to: a path of its own in the configured directory.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "transfer/not_stored.h"

namespace kestrave {

// The path reserved for a file, or why there is none.
using SavePathChoice = std::variant<std::string, NotStoredReason>;

// The directory as Windows resolves it (a relative or drive-less directory is longer than it
// looks), or as given when it cannot be resolved.
std::string FullDirectory(const std::string& directory);

// `directory` followed by the first form of the save name of `name` that names no file in the
// directory and no path this function returned before while the plug-in runs; the path is
// reserved before it is returned, under one lock for all threads. Names are shortened so that
// the full path stays within 259 characters. The reason instead when `name` has no save name,
// the directory leaves no room for one or no numbered copy of it is free.
SavePathChoice ReserveSavePath(const std::string& directory, std::string_view name);

}  // namespace kestrave
