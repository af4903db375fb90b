#include "transfer/arrival_clock.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace kestrave {
namespace {

std::mutex clockLock;
std::optional<LocalTime> testTime;
std::atomic<std::uint64_t> watchClockAdvance{0};

}  // namespace

LocalTime ArrivalTime() {
  {
    const std::lock_guard lock(clockLock);
    if (testTime) return *testTime;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void SetArrivalTimeForTests(std::optional<LocalTime> time) {
  const std::lock_guard lock(clockLock);
  testTime = time;
}

std::uint64_t WatchClock() { return GetTickCount64() + watchClockAdvance.load(); }

void AdvanceWatchClockForTests(std::uint64_t milliseconds) { watchClockAdvance += milliseconds; }

}  // namespace kestrave
