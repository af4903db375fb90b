// The local time at which a file message arrives: the system's clock, unless a test has set a
// time of its own (only the test build of the DLL exports the way to set one).
#pragma once

#include <optional>

#include "transfer/file_rules.h"

namespace kestrave {

LocalTime ArrivalTime();

// From now on ArrivalTime answers `time`, or the system's clock again for none. Safe to call
// while messages are handled on other threads.
void SetArrivalTimeForTests(std::optional<LocalTime> time);

}  // namespace kestrave
