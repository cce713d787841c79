#include "platform/readings/trend/axis_ticks.h"

#include <gtest/gtest.h>

namespace
{

using trend::TimeRange;

constexpr std::int64_t Minute = 60'000;
// 2026-03-01T21:05:09.042-03:00
constexpr std::int64_t Moment = 1'772'409'909'042;

TEST(AxisTicks, VoltsAtRoundSteps)
{
    double step = 0;
    EXPECT_EQ(trend::VoltsTicks({0, 12}, 7, step), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(step, 2.0);
    EXPECT_EQ(trend::VoltsTicks({0, 55}, 7, step), (std::vector<double>{0, 10, 20, 30, 40, 50}));
    const auto fine = trend::VoltsTicks({2.03, 2.31}, 4, step);
    EXPECT_DOUBLE_EQ(step, 0.1);
    ASSERT_EQ(fine.size(), 3u);
    EXPECT_DOUBLE_EQ(fine[0], 2.1);
    EXPECT_DOUBLE_EQ(fine[2], 2.3);
    EXPECT_EQ(trend::VoltsTickText(fine[0], step, ','), "2,1");
    EXPECT_EQ(trend::VoltsTickText(10, 2, ','), "10");
}

TEST(AxisTicks, TimeOnRoundLocalMoments)
{
    std::int64_t step = 0;
    // Two minutes, a label each 15 s at most eight.
    const auto ticks = trend::TimeTicks({Moment, Moment + 2 * Minute}, -180, 9, step);
    EXPECT_EQ(step, 15'000);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(trend::TimeTickText(ticks.front(), -180, step), "21:05:15");
    // A day: three-hourly, on the local hour.
    const auto day = trend::TimeTicks({Moment, Moment + 24 * 60 * Minute}, -180, 9, step);
    EXPECT_EQ(step, 3 * 60 * Minute);
    EXPECT_EQ(trend::TimeTickText(day.front(), -180, step), "00:00");
    EXPECT_EQ(trend::TimeTickText(Moment, -180, 250), "21:05:09.04");
    EXPECT_EQ(trend::TimeTickText(Moment, -180, 5), "21:05:09.042");
    EXPECT_EQ(trend::LocalDateText(Moment, -180), "01/03/2026");
}

} // namespace
