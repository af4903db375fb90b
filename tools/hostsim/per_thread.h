// A value for each calling thread, kept by its owner until the owner goes.
//
// Not thread_local: this runtime (mingw-w64 with emulated thread-local storage) returns a
// thread's thread_local objects to the heap when the thread ends and only then runs their
// destructors, so the destructor of one that owns memory reads memory that another thread may
// have been given meanwhile, and frees whatever block that memory then names.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>

namespace kestrave::hostsim {

template <class T>
class PerThread {
 public:
  // The calling thread's value, used by that thread only. It stays where it is until the
  // owner goes; a later thread that gets the id of one that has ended takes its value over.
  T& Mine() {
    std::lock_guard lock(mutex_);
    return values_[GetCurrentThreadId()];
  }

 private:
  std::mutex mutex_;
  std::map<DWORD, T> values_;
};

}  // namespace kestrave::hostsim
