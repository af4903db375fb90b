// The watch on downloads handed to the host: each file is looked at once right after the
// hand-over (a host that downloads before its call returns) and then, for a host that downloads
// in the background, by one thread of the plug-in's at the times of kLookAfterSeconds, until
// it has arrived or the last look has passed. The thread runs only while files are watched
// and holds a reference on the library meanwhile, so the library is never unmapped under it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "transfer/download_check.h"

namespace kestrave {

class DownloadWatch {
 public:
  // Runs body(context) and keeps every exception inside it: the thread's work runs through it.
  using Guard = void (*)(void (*body)(void* context), void* context);
  // Told once how the watch on a file ended, with the last look at it.
  using Finish = std::function<void(DownloadEnd end, const FileSight& last)>;

  // Files watched at the most; one more is not watched.
  static constexpr std::size_t kMostWatched = 10000;

  DownloadWatch() = default;
  // Never waits for the thread: the library's entry point may be running this.
  ~DownloadWatch();
  DownloadWatch(const DownloadWatch&) = delete;
  DownloadWatch& operator=(const DownloadWatch&) = delete;

  void SetGuard(Guard guard);

  // Looks at `path` at once and calls `finish` on this thread when the file is there;
  // otherwise watches it. `expected` is the size the message gives. False, with `finish` not
  // called, when kMostWatched files are watched already.
  bool Watch(std::string path, std::optional<std::uint64_t> expected, Finish finish);

  // Looks at every file whose time has come (the thread does this on its own).
  void LookNow();

  // From now on the thread looks at nothing: only LookNow does, for a test that moves the
  // watch's clock on itself and must not have the thread look at times of its own.
  void LookOnlyWhenAsked();

  // Ends the thread and waits for it, then looks at every file still watched once more: each
  // is saved or unconfirmed. Watching starts again with the next file.
  void Stop();

 private:
  struct Entry {
    std::string path;
    std::optional<std::uint64_t> expected;
    Finish finish;
    std::uint64_t handedAt = 0;  // WatchClock milliseconds
    std::uint64_t nextLook = 0;
    std::optional<FileSight> last;
  };
  struct Ended {
    Finish finish;
    DownloadEnd end;
    FileSight last;
  };
  static DWORD WINAPI Run(void* launch);
  void RunLoop();
  bool StartThread();  // with mutex_ held
  // Looks at `entry` now: the ending, or none while it is still awaited.
  static std::optional<DownloadEnd> Look(Entry& entry, std::uint64_t now);

  Guard guard_ = nullptr;
  mutable std::mutex mutex_;
  std::mutex lookLock_;  // one round of looks at a time
  std::vector<Entry> watched_;
  // Entries a round of looks has taken out of watched_; they still count toward kMostWatched.
  std::size_t looking_ = 0;
  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;
  bool running_ = false, stopping_ = false, onlyWhenAsked_ = false;
  std::uint64_t plannedWake_ = 0;  // when the thread looks next, 0 before it has planned
};

// The plug-in's one watch.
DownloadWatch& Downloads();

// What the file system shows at `path` (GBK).
FileSight LookAt(const std::string& path);

}  // namespace kestrave
