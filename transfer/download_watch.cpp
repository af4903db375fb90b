#include "transfer/download_watch.h"

#include <algorithm>

#include "transfer/arrival_clock.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace kestrave {
namespace {

// What the new thread is handed: its watch and the reference on the library it gives back.
struct Launch {
  DownloadWatch* watch;
  HMODULE library;
};

std::uint64_t Milliseconds(std::uint32_t seconds) { return std::uint64_t{seconds} * 1000; }

std::uint64_t Joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// How long Stop waits for the thread, which may be inside a call into the host; after that it
// goes on without it (the thread's reference keeps the library loaded until it ends).
constexpr DWORD kStopWaitMs = 10000;

}  // namespace

FileSight LookAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return {true, Joined(data.nFileSizeHigh, data.nFileSizeLow),
          Joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

DownloadWatch::~DownloadWatch() {
  if (thread_) CloseHandle(thread_);
  if (wake_) CloseHandle(wake_);
}

void DownloadWatch::SetGuard(Guard guard) { guard_ = guard; }

std::optional<DownloadEnd> DownloadWatch::Look(Entry& entry, std::uint64_t now) {
  const FileSight sight = LookAt(entry.path);
  const bool arrived = HasArrived(sight, entry.last, entry.expected);
  entry.last = sight;
  if (arrived) return DownloadEnd::kSaved;
  const auto elapsed = static_cast<std::uint32_t>(
      std::min<std::uint64_t>((now - entry.handedAt) / 1000, kWatchLimitSeconds));
  const std::optional<std::uint32_t> next = NextLookAfter(elapsed);
  if (!next) return DownloadEnd::kNotSeen;
  entry.nextLook = entry.handedAt + Milliseconds(*next);
  return std::nullopt;
}

bool DownloadWatch::Watch(std::string path, std::optional<std::uint64_t> expected, Finish finish) {
  const std::uint64_t now = WatchClock();
  Entry entry{std::move(path), expected, std::move(finish), now, now, std::nullopt};
  if (const std::optional<DownloadEnd> end = Look(entry, now)) {
    entry.finish(*end, *entry.last);
    return true;
  }
  const std::lock_guard lock(mutex_);
  if (watched_.size() + looking_ >= kMostWatched) return false;
  const std::uint64_t nextLook = entry.nextLook;
  watched_.push_back(std::move(entry));
  if (!running_) {
    StartThread();
  } else if (nextLook < plannedWake_) {
    SetEvent(wake_);
  }
  return true;
}

bool DownloadWatch::StartThread() {
  if (!wake_) wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HMODULE library = nullptr;
  if (!wake_ || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&__ImageBase), &library)) {
    return false;
  }
  // An earlier thread has ended or is about to; it needs no waiting for.
  if (thread_) CloseHandle(thread_);
  auto* launch = new Launch{this, library};
  thread_ = CreateThread(nullptr, 0, &DownloadWatch::Run, launch, 0, nullptr);
  if (!thread_) {
    delete launch;
    FreeLibrary(library);
    return false;
  }
  running_ = true;
  plannedWake_ = 0;
  return true;
}

DWORD WINAPI DownloadWatch::Run(void* param) {
  const Launch launch = *static_cast<Launch*>(param);
  delete static_cast<Launch*>(param);
  const auto loop = [](void* watch) { static_cast<DownloadWatch*>(watch)->RunLoop(); };
  if (launch.watch->guard_) {
    launch.watch->guard_(loop, launch.watch);
  } else {
    loop(launch.watch);
  }
  FreeLibraryAndExitThread(launch.library, 0);
}

void DownloadWatch::RunLoop() {
  for (;;) {
    DWORD wait = 0;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_ || watched_.empty()) {
        running_ = false;
        return;
      }
      const std::uint64_t now = WatchClock();
      plannedWake_ =
          std::min_element(watched_.begin(), watched_.end(), [](const Entry& a, const Entry& b) {
            return a.nextLook < b.nextLook;
          })->nextLook;
      if (onlyWhenAsked_) {
        wait = INFINITE;
      } else if (plannedWake_ > now) {
        wait = static_cast<DWORD>(plannedWake_ - now);
      }
    }
    WaitForSingleObject(wake_, wait);
    {
      const std::lock_guard lock(mutex_);
      if (onlyWhenAsked_) continue;
    }
    LookNow();
  }
}

void DownloadWatch::LookOnlyWhenAsked() {
  const std::lock_guard lock(mutex_);
  onlyWhenAsked_ = true;
}

void DownloadWatch::LookNow() {
  std::vector<Ended> ended;
  {
    const std::lock_guard looking(lookLock_);
    std::vector<Entry> due;
    {
      const std::lock_guard lock(mutex_);
      const std::uint64_t now = WatchClock();
      const auto notDue = std::stable_partition(watched_.begin(), watched_.end(),
                                                [&](const Entry& e) { return e.nextLook > now; });
      due.assign(std::make_move_iterator(notDue), std::make_move_iterator(watched_.end()));
      watched_.erase(notDue, watched_.end());
      looking_ = due.size();
    }
    const std::uint64_t now = WatchClock();
    std::vector<Entry> again;
    for (Entry& e : due) {
      if (const std::optional<DownloadEnd> end = Look(e, now)) {
        ended.push_back({std::move(e.finish), *end, *e.last});
      } else {
        again.push_back(std::move(e));
      }
    }
    const std::lock_guard lock(mutex_);
    watched_.insert(watched_.end(), std::make_move_iterator(again.begin()),
                    std::make_move_iterator(again.end()));
    looking_ = 0;
  }
  for (Ended& e : ended) e.finish(e.end, e.last);
}

void DownloadWatch::Stop() {
  HANDLE thread = nullptr;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    std::swap(thread, thread_);
    if (wake_) SetEvent(wake_);
  }
  if (thread) {
    WaitForSingleObject(thread, kStopWaitMs);
    CloseHandle(thread);
  }
  std::vector<Entry> left;
  {
    const std::lock_guard looking(lookLock_);
    const std::lock_guard lock(mutex_);
    left.swap(watched_);
    stopping_ = false;
  }
  for (Entry& e : left) {
    const FileSight sight = LookAt(e.path);
    const bool arrived = HasArrived(sight, e.last, e.expected);
    e.finish(arrived ? DownloadEnd::kSaved : DownloadEnd::kUnconfirmed, sight);
  }
}

DownloadWatch& Downloads() {
  static DownloadWatch watch;
  return watch;
}

}  // namespace kestrave
