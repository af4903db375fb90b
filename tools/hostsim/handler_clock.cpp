#include "tools/hostsim/handler_clock.h"

#include <algorithm>

#include "tools/hostsim/faults.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

std::int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

HandlerClock::HandlerClock(std::uint32_t limitMs) : limitMs_(limitMs) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart;
  if (limitMs_ == 0) return;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

HandlerClock::~HandlerClock() {
  if (!stop_) return;
  SetEvent(stop_);
  watcher_.join();
  CloseHandle(stop_);
}

HandlerClock::Started HandlerClock::Begin() {
  const Started started{Now()};
  std::lock_guard lock(mutex_);
  running_[GetCurrentThreadId()] = started.ticks;
  return started;
}

void HandlerClock::End(Started started) {
  const double ms =
      static_cast<double>(Now() - started.ticks) * 1000.0 / static_cast<double>(frequency_);
  TimedCall call{FaultEventOf(GetCurrentThreadId()), ms};
  std::lock_guard lock(mutex_);
  running_.erase(GetCurrentThreadId());
  calls_.push_back(std::move(call));
}

// Looks at the running calls a few times within the limit; the first one over it is the fault.
void HandlerClock::Watch() {
  const DWORD step = std::clamp<DWORD>(limitMs_ / 8, 5, 100);
  const std::int64_t limit = static_cast<std::int64_t>(limitMs_) * frequency_ / 1000;
  while (WaitForSingleObject(stop_, step) == WAIT_TIMEOUT) {
    DWORD late = 0;
    {
      std::lock_guard lock(mutex_);
      const std::int64_t now = Now();
      for (const auto& [thread, start] : running_)
        if (now - start > limit) late = thread;
    }
    if (late != 0)
      EndAsFault(late, Cat("the handler did not return within ", std::to_string(limitMs_),
                           " ms (the limit of a handler call)"));
  }
}

std::vector<TimedCall> HandlerClock::Slowest(std::size_t n) const {
  std::lock_guard lock(mutex_);
  std::vector<TimedCall> out = calls_;
  const std::size_t keep = std::min(n, out.size());
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(),
                    [](const TimedCall& a, const TimedCall& b) { return a.ms > b.ms; });
  out.resize(keep);
  return out;
}

std::size_t HandlerClock::Count() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

}  // namespace kestrave::hostsim
