// The file-system steps of the voice conversions, on UTF-16 paths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hostapi/host_memory.h"

namespace kestrave::media {

// True when a file (not a directory) exists at `path`.
bool FileExists(const std::wstring& path);
// Creates `path` with every missing parent; true when it exists as a directory afterwards.
bool CreateDirectories(const std::wstring& path);
// True when the file can be read and begins with `prefix`.
bool FileBeginsWith(const std::wstring& path, std::span<const std::uint8_t> prefix);
// The whole file as a byte-array block; nullopt when it cannot be read.
std::optional<HostBytes> ReadWholeFile(const std::wstring& path);
// Deletes the file if there is one.
void DeleteIfPresent(const std::wstring& path);

}  // namespace kestrave::media
