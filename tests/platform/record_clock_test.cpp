#include "record/record_clock.h"
#include "tests/support/env_scope.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

// Berlin goes from +01:00 to +02:00 at 2026-03-29T01:00Z and back at 2026-10-25T01:00Z. The
// offset the clock keeps between looks must change at that very millisecond, not up to a
// minute later.
TEST(RecordClock, OffsetChangesAtTheZonesTransitions)
{
    const EnvScope zone("TZ", "Europe/Berlin");
    tzset();
    constexpr qint64 SpringForward = 1774746000000; // 2026-03-29T01:00:00Z
    constexpr qint64 FallBack = 1792890000000;      // 2026-10-25T01:00:00Z
    platform::RecordClock clock;
    EXPECT_EQ(clock.At(SpringForward - 30'000).utcOffsetMinutes, 60);
    EXPECT_EQ(clock.At(SpringForward - 1).utcOffsetMinutes, 60);
    EXPECT_EQ(clock.At(SpringForward).utcOffsetMinutes, 120);
    EXPECT_EQ(clock.At(FallBack - 1).utcOffsetMinutes, 120);
    EXPECT_EQ(clock.At(FallBack).utcOffsetMinutes, 60);
    // The clock set back (by hand, or by the time service) is looked at afresh.
    EXPECT_EQ(clock.At(SpringForward + 1000).utcOffsetMinutes, 120);
    const auto now = clock.At(SpringForward + 1000);
    EXPECT_EQ(now.utcMilliseconds, SpringForward + 1000);
}

} // namespace
