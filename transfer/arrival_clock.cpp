/*
 * Answers the time a test has set, if there is one, and otherwise asks Windows.
 */
#include "transfer/arrival_clock.h"

#include <windows.h>

#include <mutex>

namespace kestrave {
namespace {

// Guards testTime, which is read and replaced from different threads.
std::mutex clockLock;
std::optional<LocalTime> testTime;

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

}  // namespace kestrave
