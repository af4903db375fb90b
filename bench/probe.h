// What the parse-and-drop program asks of the system: a clock, the process's count of page
// faults, the allocator's settings.
#pragma once

#include <cstdint>

namespace kestrave::bench {

double NowNs();
// Minor page faults of the whole process so far (pages mapped in on first touch).
std::int64_t MinorFaults();
// Natively: glibc told to keep freed memory (the thresholds the held-document program uses);
// false where there is no such setting.
bool RaiseAllocatorThresholds();

}  // namespace kestrave::bench
