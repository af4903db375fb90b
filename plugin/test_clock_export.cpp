// Linked only into KestraveTest.dll, the DLL the tests load when they need a clock of their
// own: an export that sets the local time of arrival the transfers see. Kestrave.dll has no
// such export, so nothing in a host can move its clock.
#include <cstdint>
#include <optional>

#include "plugin/dll_export.h"
#include "transfer/arrival_clock.h"

extern "C" void __stdcall KsTestSetArrivalTime(std::int32_t year, std::int32_t month,
                                               std::int32_t day, std::int32_t hour,
                                               std::int32_t minute, std::int32_t second) {
  using kestrave::LocalTime;
  kestrave::SetArrivalTimeForTests(
      year == 0 ? std::nullopt
                : std::optional<LocalTime>(LocalTime{year, month, day, hour, minute, second}));
}

KESTRAVE_EXPORT_AS("KestraveTestSetArrivalTime", KsTestSetArrivalTime, 24);
