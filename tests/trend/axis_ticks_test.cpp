/*
 * Pins down where axis ticks fall and how they read, for volts and for time. The time tests go in
 * one order: TimeStep picks a step from a range and a tick limit, TimeTicks places ticks with an
 * offset function, and TimeTickText turns an instant, its offset and the step into a label. The
 * offset functions are written out here, so results do not hang on the machine's own time zone.
 */
#include "trend/axis_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using trend::TimeRange;

constexpr std::int64_t Minute = 60'000;
// 2026-03-01T21:05:09.042-03:00
constexpr std::int64_t Moment = 1'772'409'909'042;

TEST(AxisTicks, VoltsAtRoundSteps)
{
    double step = 0;
    // The step comes back through the last argument: 12 V in steps of 2 gives exactly the seven
    // ticks allowed.
    EXPECT_EQ(trend::VoltsTicks({0, 12}, 7, step), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(step, 2.0);
    EXPECT_EQ(trend::VoltsTicks({0, 55}, 7, step), (std::vector<double>{0, 10, 20, 30, 40, 50}));
    // Ticks are multiples of the step inside the range, not offsets from its start: 2.03 to 2.31
    // gives 2.1, 2.2 and 2.3. Tenths are inexact in binary, hence the tolerant comparison.
    const auto fine = trend::VoltsTicks({2.03, 2.31}, 4, step);
    EXPECT_DOUBLE_EQ(step, 0.1);
    ASSERT_EQ(fine.size(), 3u);
    EXPECT_DOUBLE_EQ(fine[0], 2.1);
    EXPECT_DOUBLE_EQ(fine[2], 2.3);
    EXPECT_EQ(trend::VoltsTickText(fine[0], step, ','), "2,1");
    EXPECT_EQ(trend::VoltsTickText(10, 2, ','), "10");
}

int ThreeHoursWest(std::int64_t)
{
    return -180;
}

TEST(AxisTicks, TimeOnRoundLocalMoments)
{
    // Two minutes, a label each 15 s at most eight.
    std::int64_t step = trend::TimeStep({Moment, Moment + 2 * Minute}, 9);
    EXPECT_EQ(step, 15'000);
    const auto ticks = trend::TimeTicks({Moment, Moment + 2 * Minute}, ThreeHoursWest, step);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().utcOffsetMinutes, -180);
    // From 21:05:09.042 the next multiple of 15 s on the local clock is 21:05:15.
    EXPECT_EQ(trend::TimeTickText(ticks.front().utcMilliseconds, -180, step), "21:05:15");
    // A day: three-hourly, on the local hour.
    step = trend::TimeStep({Moment, Moment + 24 * 60 * Minute}, 9);
    EXPECT_EQ(step, 3 * 60 * Minute);
    const auto day = trend::TimeTicks({Moment, Moment + 24 * 60 * Minute}, ThreeHoursWest, step);
    EXPECT_EQ(trend::TimeTickText(day.front().utcMilliseconds, -180, step), "00:00");
    // The step sets the decimals shown: two for 250 ms, three for 5 ms.
    EXPECT_EQ(trend::TimeTickText(Moment, -180, 250), "21:05:09.04");
    EXPECT_EQ(trend::TimeTickText(Moment, -180, 5), "21:05:09.042");
    EXPECT_EQ(trend::LocalDateText(Moment, -180), "01/03/2026");
}

// Madrid's 2026: +01:00, +02:00 from 2026-03-29T01:00Z (02:00 becomes 03:00), +01:00 again from
// 2026-10-25T01:00Z (03:00 becomes 02:00, which comes twice).
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t SpringForward = 1'774'746'000'000;
constexpr std::int64_t FallBack = 1'792'890'000'000;

int Madrid(std::int64_t utc)
{
    // The start is inclusive and the end exclusive, so the instant of each change already has the
    // new offset.
    return utc >= SpringForward && utc < FallBack ? 120 : 60;
}

struct ZoneCase {
    const char *name;
    std::int64_t from;
    std::int64_t to;
    int maxTicks;
    std::int64_t step;
    std::vector<std::string> labels;
    std::int64_t firstTick;
};

TEST(AxisTicks, TimeOnTheLocalClockAcrossSummerTime)
{
    // The autumn hourly case has 02:00 twice: at FallBack - Hour with offset 120 and at FallBack
    // with 60.
    const ZoneCase cases[] = {
        {"SpringHourly",
         SpringForward - 2 * Hour,
         SpringForward + 3 * Hour,
         6,
         Hour,
         {"00:00", "01:00", "03:00", "04:00", "05:00", "06:00"},
         SpringForward - 2 * Hour},
        {"SpringHalfHours",
         SpringForward - Hour,
         SpringForward + Hour,
         5,
         30 * Minute,
         {"01:00", "01:30", "03:00", "03:30", "04:00"},
         SpringForward - Hour},
        {"AutumnHourly",
         FallBack - 3 * Hour,
         FallBack + 3 * Hour,
         7,
         Hour,
         {"00:00", "01:00", "02:00", "02:00", "03:00", "04:00", "05:00"},
         FallBack - 3 * Hour},
        // Six-hourly from 22:00 the day before: the first tick at midnight, then 06:00 local
        // is seven hours of the clock later.
        {"AutumnSixHours",
         FallBack - 5 * Hour,
         FallBack + 17 * Hour,
         5,
         6 * Hour,
         {"00:00", "06:00", "12:00", "18:00"},
         FallBack - 3 * Hour},
        // Days at local midnight: the spring day has 23 hours.
        {"SpringDays",
         SpringForward - 3 * Hour,
         SpringForward + 46 * Hour,
         3,
         24 * Hour,
         {"29/03", "30/03", "31/03"},
         SpringForward - 2 * Hour},
    };
    for (const ZoneCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t step = trend::TimeStep({c.from, c.to}, c.maxTicks);
        EXPECT_EQ(step, c.step);
        const auto ticks = trend::TimeTicks({c.from, c.to}, Madrid, step);
        std::vector<std::string> labels;
        // The offset must be the one in force at the tick itself, not at the range's start, or
        // labels after the change would be an hour out.
        for (const trend::TimeTick &t : ticks) {
            EXPECT_EQ(t.utcOffsetMinutes, Madrid(t.utcMilliseconds));
            labels.push_back(trend::TimeTickText(t.utcMilliseconds, t.utcOffsetMinutes, step));
        }
        EXPECT_EQ(labels, c.labels);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().utcMilliseconds, c.firstTick);
    }
}

} // namespace
