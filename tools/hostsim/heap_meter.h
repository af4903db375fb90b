// The heap memory a plug-in holds: every block it allocates through its imports (malloc,
// calloc, realloc, HeapAlloc, HeapReAlloc, on any heap) is counted with the size asked for
// until it frees it (free, realloc, HeapFree, HeapReAlloc, HeapDestroy of its heap). Blocks it
// frees that it did not allocate (the host's texts) do not count. Growth is measured between
// a mark after the warm-up and the end of the run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace kestrave::hostsim {

class HeapMeter {
 public:
  HeapMeter();
  ~HeapMeter();
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;

  // Points the module's allocator imports at the meter; false when it imports none.
  bool Watch(HMODULE module);
  // The bytes the plug-in holds now.
  std::int64_t Held() const;
  // The warm-up ends here, after `events` events; End closes the measure after `events`.
  void Mark(std::int64_t events);
  void End(std::int64_t events);

  struct Growth {
    std::int64_t bytes;   // held at the end minus held at the mark
    std::int64_t events;  // delivered between them
    std::int64_t warmUp;  // delivered before the mark
    double PerEvent() const { return events > 0 ? static_cast<double>(bytes) / events : 0; }
  };
  // Empty when nothing was watched or the run had no events after its warm-up.
  std::optional<Growth> Measured() const;
  // Growth within this many bytes in all counts as none: a cache filled once, a list whose
  // room doubled.
  static constexpr std::int64_t kTolerance = 4096;

 private:
  bool watching_ = false;
  std::optional<std::int64_t> markBytes_, markEvents_, endBytes_, endEvents_;
};

}  // namespace kestrave::hostsim
