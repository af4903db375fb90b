// The probe under Windows. Wine keeps no fault count a program could read, but the Linux
// process under it has one: getrusage through the 32-bit system call gate (call 77), whose
// ninth 32-bit word is ru_minflt. Outside Wine (whose ntdll exports wine_get_version) there is
// no such gate, and 0 is reported.
#include <windows.h>

#include "probe.h"

namespace kestrave::bench {

double NowNs() {
  static const double nsPerTick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1e9 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * nsPerTick;
}

std::int64_t MinorFaults() {
#if defined(__i386__)
  static const bool underWine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!underWine) return 0;
  std::uint32_t usage[18] = {};
  long result = 0;
  asm volatile("int $0x80" : "=a"(result) : "a"(77), "b"(0), "c"(usage) : "memory");
  return result == 0 ? static_cast<std::int64_t>(usage[8]) : 0;
#else
  return 0;
#endif
}

bool RaiseAllocatorThresholds() { return false; }

}  // namespace kestrave::bench
