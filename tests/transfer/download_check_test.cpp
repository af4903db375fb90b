#include "transfer/download_check.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrave {
namespace {

TEST(DownloadLooks, GrowFartherApartUpToTheLimit) {
  EXPECT_EQ(NextLookAfter(0), 3u);
  for (std::uint32_t elapsed = 0; elapsed < kWatchLimitSeconds; ++elapsed) {
    const std::optional<std::uint32_t> next = NextLookAfter(elapsed);
    ASSERT_TRUE(next) << elapsed;
    EXPECT_GT(*next, elapsed);
    // Never more than a few minutes between two looks.
    EXPECT_LE(*next - elapsed, 150u) << elapsed;
  }
  EXPECT_EQ(NextLookAfter(kWatchLimitSeconds), std::nullopt);
  EXPECT_EQ(kWatchLimitSeconds, 600u);
  for (std::size_t i = 1; i + 1 < kLookAfterSeconds.size(); ++i) {
    EXPECT_GE(kLookAfterSeconds[i + 1] - kLookAfterSeconds[i],
              kLookAfterSeconds[i] - kLookAfterSeconds[i - 1])
        << i;
  }
}

TEST(DownloadArrival, SizeOfTheMessageOrBytesThatStoppedChanging) {
  const FileSight none;
  const FileSight empty{true, 0, 7};
  const FileSight four{true, 4, 7};
  const FileSight fourRewritten{true, 4, 8};
  struct Case {
    const char* what;
    FileSight now;
    std::optional<FileSight> previous;
    std::optional<std::uint64_t> expected;
    bool arrived;
  };
  const Case cases[] = {
      {"no file", none, std::nullopt, 4, false},
      {"no file twice", none, none, std::nullopt, false},
      {"the message's size", four, std::nullopt, 4, true},
      {"another size, first look", four, std::nullopt, 100, false},
      {"another size, unchanged", four, four, 100, true},
      {"no size given, unchanged", four, four, std::nullopt, true},
      {"no size given, written again", fourRewritten, four, std::nullopt, false},
      {"grew since", four, FileSight{true, 2, 7}, std::nullopt, false},
      {"an empty placeholder stays one", empty, empty, 4, false},
      {"empty, unknown size", empty, empty, std::nullopt, false},
      {"an empty file the message says is empty", empty, std::nullopt, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasArrived(c.now, c.previous, c.expected), c.arrived) << c.what;
}

}  // namespace
}  // namespace kestrave
