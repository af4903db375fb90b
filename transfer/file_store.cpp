#include "transfer/file_store.h"

#include <windows.h>

#include <mutex>

#include "transfer/file_record.h"
#include "transfer/record_backlog.h"
#include "transfer/save_name.h"

namespace kestrave {
namespace {

std::mutex recordLock;

// Closes the file on every return path. Copying is barred because two owners would close the same
// handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The last byte of a file that is not empty, read without moving the position appends use.
bool EndsInLineBreak(HANDLE file, LONGLONG size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(size - 1);
  at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
  char last = 0;
  DWORD read = 0;
  return !ReadFile(file, &last, 1, &read, &at) || read != 1 || last == '\n';
}

// Appends to the record; a new one starts with the head, one edited by hand to end without a
// line break gets one first.
bool AppendRecordBytes(const std::string& path, const std::string& rows) {
  const std::lock_guard lock(recordLock);
  const Handle file(CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return false;
  std::string bytes;
  if (size.QuadPart == 0) {
    bytes = RecordFileHead();
  } else if (!EndsInLineBreak(file.get(), size.QuadPart)) {
    bytes = "\r\n";
  }
  bytes += rows;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// The record's folder is made only when a first try finds it missing.
bool AppendRecordRows(const std::string& path, const std::string& rows) {
  const std::string folder = path.substr(0, path.size() - kRecordFileName.size());
  return AppendRecordBytes(path, rows) || (MakeFolders(folder) && AppendRecordBytes(path, rows));
}

RecordBacklog& Backlog() {
  static RecordBacklog backlog(&AppendRecordRows);
  return backlog;
}

}  // namespace

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> AppendRecordLine(const std::string& path, const std::string& line) {
  return Backlog().Add(path, line);
}

std::vector<std::string> FinishRecords() { return Backlog().Finish(); }

bool MakeFolders(const std::string& folder) {
  if (IsFolder(folder)) return true;
  // Each level in turn; the second byte of a two-byte character may be a backslash too.
  for (std::size_t pos = 0; pos < folder.size(); pos += FileNameCharLength(folder, pos)) {
    // The result is ignored because the call also fails for folders that exist; the final IsFolder
    // decides. "C:\a\b\" leads to calls for "C:", "C:\a" and "C:\a\b", so a last level without its
    // backslash would not be made.
    if (folder[pos] == '\\' && pos > 0) CreateDirectoryA(folder.substr(0, pos).c_str(), nullptr);
  }
  return IsFolder(folder);
}

}  // namespace kestrave
