// Linked only into KestraveTest.dll, the DLL the tests load when they need a clock of their
// own: exports that set the local time of arrival the transfers see and move the clock of the
// watch on downloads. Kestrave.dll has no such export, so nothing in a host can move its
// clocks.
#include <cstdint>
#include <optional>

#include "plugin/dll_export.h"
#include "transfer/arrival_clock.h"
#include "transfer/download_watch.h"

extern "C" void __stdcall KsTestSetArrivalTime(std::int32_t year, std::int32_t month,
                                               std::int32_t day, std::int32_t hour,
                                               std::int32_t minute, std::int32_t second) {
  using kestrave::LocalTime;
  kestrave::SetArrivalTimeForTests(
      year == 0 ? std::nullopt
                : std::optional<LocalTime>(LocalTime{year, month, day, hour, minute, second}));
}

KESTRAVE_EXPORT_AS("KestraveTestSetArrivalTime", KsTestSetArrivalTime, 24);

// Moves the watch's clock `seconds` on and looks at once at the downloads whose time has come,
// on the caller's thread: when this returns, their record lines and receipts are written. From
// the first call on only this export makes the watch look, so nothing happens between the
// steps of a test.
extern "C" void __stdcall KsTestAdvanceDownloadWatch(std::int32_t seconds) {
  kestrave::Downloads().LookOnlyWhenAsked();
  kestrave::AdvanceWatchClockForTests(static_cast<std::uint64_t>(seconds) * 1000);
  kestrave::Downloads().LookNow();
}

KESTRAVE_EXPORT_AS("KestraveTestAdvanceDownloadWatch", KsTestAdvanceDownloadWatch, 4);
