// SHA-256 of a file, by the system's cryptography provider.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrave::hostsim {

struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

// The file's size and digest, or nothing when it cannot be read.
std::optional<FileDigest> DigestFile(const std::wstring& path);

}  // namespace kestrave::hostsim
