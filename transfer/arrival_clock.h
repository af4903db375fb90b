// The local time at which a file message arrives, and the clock the watch on downloads goes
// by: the system's clocks, unless a test has set a time of its own or moved the watch's clock
// on (only the test build of the DLL exports the way to do that).
#pragma once

#include <cstdint>
#include <optional>

#include "transfer/file_rules.h"

namespace kestrave {

LocalTime ArrivalTime();

// From now on ArrivalTime answers `time`, or the system's clock again for none. Safe to call
// while messages are handled on other threads.
void SetArrivalTimeForTests(std::optional<LocalTime> time);

// Milliseconds of a steady clock, for the times at which downloads are looked at.
std::uint64_t WatchClock();

// From now on WatchClock answers `milliseconds` more.
void AdvanceWatchClockForTests(std::uint64_t milliseconds);

}  // namespace kestrave
