#include "platform/readings/trend/axis_ticks.h"
#include "platform/readings/trend/record_time.h"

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

struct TimeCase {
    const char *name;
    const char *text;
    bool ok;
    std::int64_t localMilliseconds;
    std::optional<int> offset;
    bool hasDate;
};

void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WrittenTimes : public testing::TestWithParam<TimeCase>
{
};

TEST_P(WrittenTimes, Parse)
{
    const TimeCase &c = GetParam();
    const auto t = trend::ParseWrittenTime(c.text);
    ASSERT_EQ(t.has_value(), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(t->localMilliseconds, c.localMilliseconds);
    EXPECT_EQ(t->utcOffsetMinutes, c.offset);
    EXPECT_EQ(t->hasDate, c.hasDate);
}

constexpr std::int64_t LocalMoment = Moment - 180 * Minute;

INSTANTIATE_TEST_SUITE_P(
    Table, WrittenTimes,
    testing::Values(
        TimeCase{"RecordTime", "2026-03-01T21:05:09.042-03:00", true, LocalMoment, -180, true},
        TimeCase{"UtcZ", "2026-03-01T21:05:09Z", true, LocalMoment - 42, 0, true},
        TimeCase{"LocalWithBlank", "2026-03-01 21:05", true, LocalMoment - 9042, {}, true},
        TimeCase{"TimeOfDay", "21:05:09.5", true, (21 * 60 + 5) * Minute + 9500, {}, false},
        TimeCase{"BadMonth", "2026-13-01T21:05", false, 0, {}, false},
        TimeCase{"BadHour", "24:00", false, 0, {}, false},
        TimeCase{"Trailing", "21:05x", false, 0, {}, false},
        TimeCase{"Empty", "", false, 0, {}, false},
        TimeCase{"NoFraction", "21:05:09.", false, 0, {}, false}),
    [](const testing::TestParamInfo<TimeCase> &info) { return std::string(info.param.name); });

TEST(WrittenTimes, RecordTimeNeedsDateAndOffset)
{
    const auto m = trend::ParseRecordTime("2026-03-01T21:05:09.042-03:00");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->utcMilliseconds, Moment);
    EXPECT_EQ(m->utcOffsetMinutes, -180);
    EXPECT_FALSE(trend::ParseRecordTime("2026-03-01T21:05:09.042"));
    EXPECT_FALSE(trend::ParseRecordTime("21:05:09.042-03:00"));
}

} // namespace
