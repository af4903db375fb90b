#include "transfer/file_store.h"

#include <windows.h>

#include <mutex>

#include "transfer/file_record.h"
#include "transfer/save_name.h"

namespace kestrave {
namespace {

std::mutex recordLock;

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

}  // namespace

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool AppendRecordLine(const std::string& path, const std::string& line) {
  const std::lock_guard lock(recordLock);
  const Handle file(CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return false;
  const std::string bytes = size.QuadPart == 0 ? RecordFileHead() + line : line;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool MakeFolders(const std::string& folder) {
  if (IsFolder(folder)) return true;
  // Each level in turn; the second byte of a two-byte character may be a backslash too.
  for (std::size_t pos = 0; pos < folder.size(); pos += FileNameCharLength(folder, pos)) {
    if (folder[pos] == '\\' && pos > 0) CreateDirectoryA(folder.substr(0, pos).c_str(), nullptr);
  }
  return IsFolder(folder);
}

}  // namespace kestrave
