/*
 * Turns a directory and a received name into a reserved path. The directory is resolved first, to
 * measure the room it leaves for a name; then one book for the whole process, reached under one
 * lock, picks the form.
 */
#include "transfer/save_path.h"

#include <windows.h>

#include "transfer/save_name.h"
#include "transfer/save_name_book.h"

namespace kestrave {
namespace {

SRWLOCK bookLock = SRWLOCK_INIT;

class BookLock {
 public:
  BookLock() { AcquireSRWLockExclusive(&bookLock); }
  ~BookLock() { ReleaseSRWLockExclusive(&bookLock); }
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
};

SaveNameBook& Book() {
  static SaveNameBook book;
  return book;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string FullDirectory(const std::string& directory) {
  const DWORD size = GetFullPathNameA(directory.c_str(), 0, nullptr, nullptr);
  if (size == 0) return directory;
  std::string full(size, '\0');
  const DWORD length = GetFullPathNameA(directory.c_str(), size, full.data(), nullptr);
  // The first call's size counts the terminating null, the second's length does not: "C:\in\"
  // gives 7, then 6. A length of `size` or more means the resolved path grew between the calls.
  if (length == 0 || length >= size) return directory;
  full.resize(length);
  return full;
}

SavePathChoice ReserveSavePath(const std::string& directory, std::string_view name) {
  const std::string fullDirectory = FullDirectory(directory);
  const std::size_t used = FileNameCharCount(fullDirectory);
  // The subtraction is unsigned and would wrap for a directory longer than kLongestPath.
  const std::size_t room = used < kLongestPath ? kLongestPath - used : 0;
  const std::optional<std::string> saveName = SaveName(name, room);
  if (!saveName) {
    // A name that has a save name where room is ample failed for want of room.
    return SaveName(name) ? NotStoredReason::kNoRoomInPath : NotStoredReason::kNoUsableName;
  }
  std::optional<std::string> chosen;
  {
    // Held across both the look for a file and the reservation. The lock is not recursive, so the
    // callback must not reserve a path itself.
    const BookLock lock;
    chosen = Book().Reserve(fullDirectory, *saveName, room, [&](const std::string& candidate) {
      return FileExists(directory + candidate);
    });
  }
  if (!chosen) return NotStoredReason::kCopiesExhausted;
  return directory + *chosen;
}

}  // namespace kestrave
