// A short lock for the module's lists: held for a few instructions, so spinning is cheaper than
// any system lock, and it needs no setting up.
#pragma once

#include <atomic>

namespace kestrave::json::detail {

class SpinHold {
 public:
  explicit SpinHold(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinHold() { flag_.clear(std::memory_order_release); }
  SpinHold(const SpinHold&) = delete;
  SpinHold& operator=(const SpinHold&) = delete;

 private:
  std::atomic_flag& flag_;
};

}  // namespace kestrave::json::detail
