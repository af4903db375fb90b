// The time each call of a plug-in's handler takes: kept for the cost report, and watched, so
// that a handler that does not return within the limit ends the run as a fault instead of
// holding the host's thread for ever.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrave::hostsim {

struct TimedCall {
  std::string what;  // "[3] caption (_OnPrivate)"
  double ms = 0;
};

class HandlerClock {
 public:
  // `limitMs` 0: no limit.
  explicit HandlerClock(std::uint32_t limitMs);
  ~HandlerClock();
  HandlerClock(const HandlerClock&) = delete;
  HandlerClock& operator=(const HandlerClock&) = delete;

  // Times `call()` as one handler call of the calling thread.
  template <class Call>
  auto Time(Call call) {
    const Started started = Begin();
    struct Ender {
      HandlerClock* clock;
      Started started;
      ~Ender() { clock->End(started); }
    } ender{this, started};
    return call();
  }

  // The `n` slowest calls, slowest first, and the number of calls timed.
  std::vector<TimedCall> Slowest(std::size_t n) const;
  std::size_t Count() const;
  std::uint32_t limitMs() const { return limitMs_; }

 private:
  struct Started {
    std::int64_t ticks;
  };
  Started Begin();
  void End(Started started);
  void Watch();

  const std::uint32_t limitMs_;
  std::int64_t frequency_ = 1;
  mutable std::mutex mutex_;
  std::map<DWORD, std::int64_t> running_;  // thread -> start of its handler call
  std::vector<TimedCall> calls_;
  HANDLE stop_ = nullptr;
  std::thread watcher_;
};

}  // namespace kestrave::hostsim
