// Where a received file is downloaded to: a path of its own in the configured directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrave {

// `directory` followed by the first form of the save name of `name` that names no file in the
// directory and no path this function returned before while the plug-in runs; the path is
// reserved before it is returned, under one lock for all threads. Names are shortened so that
// the full path stays within 259 characters. None when `name` has no save name or the
// directory leaves no room for one.
std::optional<std::string> ReserveSavePath(const std::string& directory, std::string_view name);

}  // namespace kestrave
