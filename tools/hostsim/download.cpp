#include "tools/hostsim/download.h"

#include <windows.h>
// Kept after windows.h, which it needs.
#include <wininet.h>

#include <atomic>
#include <memory>

#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

struct InternetCloser {
  void operator()(HINTERNET h) const { InternetCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

struct FileCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using File = std::unique_ptr<void, FileCloser>;

// Reads the thread's last error, so it must be called before another system call can replace it.
std::string SystemError(const char* what) {
  return Cat(what, " failed (error ", std::to_string(GetLastError()), ")");
}

bool IsHttp(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Copies the response body into `file`; false with `error` set when reading or writing fails.
bool CopyBody(HINTERNET request, HANDLE file, DownloadResult& result) {
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &got)) {
      result.error = SystemError("reading the response");
      return false;
    }
    // A successful read of zero bytes is how WinINet marks the end of the body.
    if (got == 0) return true;
    DWORD written = 0;
    if (!WriteFile(file, buffer, got, &written, nullptr) || written != got) {
      result.error = SystemError("writing the file");
      return false;
    }
    result.bytes += got;
  }
}

// The caller owns the handle returned. On null, the error is already set and nothing is left open.
HINTERNET OpenUrl(HINTERNET session, const std::string& url, DownloadResult& result) {
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_COOKIES;
  HINTERNET request = InternetOpenUrlW(session, GbkToWide(url).c_str(), nullptr, 0, flags, 0);
  if (!request) {
    result.error = SystemError("connecting");
    return nullptr;
  }
  // Stays 0 if the query fails, so the error then reads "HTTP status 0". Any status but 200 counts
  // as a failure, even another 2xx one.
  DWORD status = 0, size = sizeof status;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr) ||
      status != 200) {
    result.error = Cat("HTTP status ", std::to_string(status));
    InternetCloseHandle(request);
    return nullptr;
  }
  return request;
}

// A short name of this download's own beside `target`: a name that only just fits leaves no
// room for a suffix, and two downloads to one path must not share their partial file.
std::wstring PartialFileFor(const std::wstring& target) {
  static std::atomic<unsigned> downloads{0};
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  return folder + L"~hostsim-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++downloads) + L".part";
}

}  // namespace

void MakeFolders(const std::wstring& path) {
  // Starts after the drive, such as "C:\": for C:\a\b.txt only C:\a is made. Results are ignored
  // because most folders exist already; a real failure shows when the file is created.
  for (std::size_t pos = path.find_first_of(L"\\/", 3); pos != std::wstring::npos;
       pos = path.find_first_of(L"\\/", pos + 1)) {
    CreateDirectoryW(path.substr(0, pos).c_str(), nullptr);
  }
}

DownloadResult Download(const std::string& url, const std::string& path) {
  DownloadResult result;
  result.url = url;
  result.path = path;
  if (!IsHttp(url)) {
    result.error = "not an http or https address";
    return result;
  }
  Internet session(InternetOpenW(L"hostsim", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) {
    result.error = SystemError("opening WinINet");
    return result;
  }
  DWORD timeout = 15000;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(session.get(), option, &timeout, sizeof timeout);
  Internet request(OpenUrl(session.get(), url, result));
  if (!request) return result;

  const std::wstring target = GbkToWide(path);
  const std::wstring part = PartialFileFor(target);
  MakeFolders(target);
  File file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    result.error = SystemError("creating the file");
    return result;
  }
  const bool copied = CopyBody(request.get(), file.get(), result);
  file.reset();
  if (copied && !MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    result.error = SystemError("renaming the file");
  } else {
    result.ok = copied;
  }
  if (!result.ok) DeleteFileW(part.c_str());
  return result;
}

// A download counts as running until its callback has returned, so that one the callback
// starts is running before it ends.
void Downloads::Start(std::string url, std::string path, Done done) {
  std::lock_guard lock(mutex_);
  ++running_;
  threads_.emplace_back([this, url = std::move(url), path = std::move(path), done] {
    DownloadResult result = Download(url, path);
    if (done) done(result);
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
    --running_;
    ended_.notify_all();
  });
}

// Several threads may wait at once: each returns only when no download is running.
void Downloads::Wait() {
  std::vector<std::thread> finished;
  {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return running_ == 0; });
    finished.swap(threads_);
  }
  for (std::thread& t : finished) t.join();
}

std::vector<DownloadResult> Downloads::Results() const {
  // Hands out a copy, in the order the downloads finished, not the order they were started.
  std::lock_guard lock(mutex_);
  return results_;
}

}  // namespace kestrave::hostsim
