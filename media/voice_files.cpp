/*
 * Wraps the Win32 file calls that surround the tool runs: existence tests, directory creation, a
 * signature check, fetching the result and removing leftovers. A failed system call comes back as
 * false or nullopt, and a failed deletion goes unreported. Both readers open through
 * OpenForReading, keep the handle in a FileHandle and collect their bytes with ReadUpTo, so the
 * file is closed on each return path.
 */
#include "media/voice_files.h"

#include <windows.h>

#include <algorithm>

namespace kestrave::media {
namespace {

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Owns one handle; copying is deleted because two owners would close the same handle twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE OpenForReading(const std::wstring& path) {
  // Without FILE_SHARE_WRITE the open fails while another handle has write access, and no writer
  // can open the file during the read.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads up to `size` bytes; fewer at the end of the file or on an error.
std::size_t ReadUpTo(HANDLE file, void* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    // ReadFile may deliver fewer bytes than asked, so the loop continues from `done` until a call
    // fails or returns zero bytes.
    if (!ReadFile(file, static_cast<char*>(to) + done, static_cast<DWORD>(size - done), &got,
                  nullptr) ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

}  // namespace

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectories(const std::wstring& path) {
  if (path.empty() || IsDirectory(path)) return !path.empty();
  const std::size_t slash = path.find_last_of(L"\\/");
  // A drive root ("C:") or a share needs no creating; anything deeper gets its parent first.
  if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':' &&
      path[slash - 1] != L'\\' && !CreateDirectories(path.substr(0, slash)))
    return false;
  // With only "C:\run" present, "C:\run\main\data" reaches this line first for "main", then for
  // "data". The second test accepts a directory that another thread created in between.
  return CreateDirectoryW(path.c_str(), nullptr) || IsDirectory(path);
}

bool FileBeginsWith(const std::wstring& path, std::span<const std::uint8_t> prefix) {
  FileHandle file(OpenForReading(path));
  std::uint8_t head[16];
  if (!file.ok() || prefix.size() > sizeof head) return false;
  return ReadUpTo(file.get(), head, prefix.size()) == prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), head);
}

std::optional<HostBytes> ReadWholeFile(const std::wstring& path) {
  FileHandle file(OpenForReading(path));
  LARGE_INTEGER size{};
  // The limit keeps the size within the signed 32-bit `count`.
  if (!file.ok() || !GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF)
    return std::nullopt;
  const auto wanted = static_cast<std::size_t>(size.QuadPart);
  // The content lies directly behind the head in one block, which is why reading starts at
  // `bytes.get() + 1`.
  HostBytes bytes(static_cast<HostArrayHead*>(NewHostBlock(sizeof(HostArrayHead) + wanted)));
  bytes.get()->dimensions = 1;
  // A file that shrank meanwhile keeps what was there.
  bytes.get()->count = static_cast<std::int32_t>(ReadUpTo(file.get(), bytes.get() + 1, wanted));
  return bytes;
}

void DeleteIfPresent(const std::wstring& path) { DeleteFileW(path.c_str()); }

}  // namespace kestrave::media
