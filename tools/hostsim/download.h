// The host's file download: an HTTP(S) address fetched into a file on a thread of its own,
// as a host does for "置文件下载".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrave::hostsim {

struct DownloadResult {
  std::string url;   // GBK
  std::string path;  // GBK
  bool ok = false;
  std::uint64_t bytes = 0;
  std::string error;  // why it failed (HTTP status or system error)
};

// Makes every folder above `path` (a folder path ending in a backslash is made itself).
void MakeFolders(const std::wstring& path);

// Fetches `url` into `path`: the parent folders are made, the bytes go to a partial file of a
// short name of its own in the same folder ("~hostsim-<process>-<n>.part") and replace `path`
// only when the whole body has arrived, so a failed download leaves no file. Only http and
// https addresses are fetched.
DownloadResult Download(const std::string& url, const std::string& path);

// Downloads running on their own threads.
class Downloads {
 public:
  using Done = std::function<void(const DownloadResult&)>;
  Downloads() = default;
  ~Downloads() { Wait(); }
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Starts a download; `done` is called on its thread when it ends.
  void Start(std::string url, std::string path, Done done);
  // Waits for every download started so far, and those their callbacks start.
  void Wait();
  std::vector<DownloadResult> Results() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
  std::vector<std::thread> threads_;
  std::vector<DownloadResult> results_;
};

}  // namespace kestrave::hostsim
