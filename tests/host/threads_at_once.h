// Many threads let go at the same moment, for the tests of concurrent calls into the DLL.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrave::testing {

// Runs `run(t)` for t = 0 .. count-1 on threads of their own, all let go at the same moment.
// The gate is a mutex and a condition variable, not std::latch: the mingw library's latch
// checks its count and then sleeps without holding the lock its wake-up takes, so a thread
// can miss the wake-up and wait forever.
inline void OnThreadsAtOnce(int count, const std::function<void(int)>& run) {
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
      }
      run(t);
    });
  }
  {
    std::lock_guard lock(gate);
    open = true;
  }
  opened.notify_all();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace kestrave::testing
