#include "meterlog/record_gaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using meterlog::RecordGaps;

// Times of a record from a start and the steps between its lines, in milliseconds.
std::vector<std::string> times(std::int64_t startMs, const std::vector<std::int64_t> &steps)
{
    std::vector<std::string> out;
    std::int64_t t = startMs;
    const auto text = [](std::int64_t ms) {
        const std::int64_t s = ms / 1000;
        char buf[40];
        std::snprintf(buf, sizeof buf, "2026-03-01T%02lld:%02lld:%02lld.%03lld+00:00",
                      (long long)(s / 3600 % 24), (long long)(s / 60 % 60), (long long)(s % 60),
                      (long long)(ms % 1000));
        return std::string(buf);
    };
    out.push_back(text(t));
    for (const std::int64_t step : steps)
        out.push_back(text(t += step));
    return out;
}

RecordGaps findGaps(const std::vector<std::string> &record)
{
    RecordGaps gaps;
    for (const std::string &t : record)
        gaps.Learn(t);
    for (const std::string &t : record)
        gaps.Find(t);
    return gaps;
}

std::vector<std::int64_t> repeated(std::int64_t step, int times)
{
    return std::vector<std::int64_t>(std::size_t(times), step);
}

// A gap is a pause far longer than the record's own pace: a board away for seconds in a
// 50 ms record, a missed reading in an hourly one; a reply asked for again after 100 ms in a
// record at full speed is none, nor is the jitter of a steady poll.
TEST(RecordGaps, FindsPausesFarLongerThanThePace)
{
    {
        std::vector<std::int64_t> steps = repeated(50, 200);
        steps.push_back(7250); // the board unplugged
        steps.insert(steps.end(), 100, 50);
        steps.push_back(1600);                                // a hub's hiccup
        steps.insert(steps.end(), {49, 51, 48, 52, 50, 900}); // a silent board, not for long
        const RecordGaps gaps = findGaps(times(0, steps));
        EXPECT_NEAR(double(gaps.TypicalMilliseconds()), 50, 1);
        EXPECT_EQ(gaps.Threshold(), 1000);
        ASSERT_EQ(gaps.Gaps().size(), 2u);
        EXPECT_EQ(gaps.Gaps()[0].start, "2026-03-01T00:00:10.000+00:00");
        EXPECT_EQ(gaps.Gaps()[0].milliseconds, 7250);
        EXPECT_EQ(gaps.Gaps()[1].start, "2026-03-01T00:00:22.250+00:00");
        EXPECT_EQ(gaps.Gaps()[1].milliseconds, 1600);
    }
    {
        std::vector<std::int64_t> steps = repeated(4, 1000);
        steps.push_back(104); // a lost reply asked for again
        steps.insert(steps.end(), 1000, 4);
        EXPECT_TRUE(findGaps(times(0, steps)).Gaps().empty());
    }
    {
        std::vector<std::int64_t> steps = repeated(3'600'000, 10);
        steps.push_back(7'200'000); // one reading missed
        steps.push_back(3'600'000);
        const RecordGaps gaps = findGaps(times(0, steps));
        ASSERT_EQ(gaps.Gaps().size(), 1u);
        EXPECT_EQ(gaps.Gaps()[0].milliseconds, 7'200'000);
    }
}

// Lines that are no reading time are passed over; so is a clock set back, which is no pause.
TEST(RecordGaps, PassesOverWhatIsNoPause)
{
    std::vector<std::string> record = times(0, repeated(100, 50));
    record.insert(record.begin() + 10, "not a time");
    record.push_back("2026-03-01T00:00:01.000+00:00"); // set back by four seconds
    const auto later = times(1100, repeated(100, 20));
    record.insert(record.end(), later.begin(), later.end());
    const RecordGaps gaps = findGaps(record);
    EXPECT_TRUE(gaps.Gaps().empty());

    EXPECT_EQ(RecordGaps().TypicalMilliseconds(), 0) << "no readings, no pace";
    EXPECT_TRUE(findGaps({"2026-03-01T00:00:00.000+00:00"}).Gaps().empty());
}

struct DurationCase {
    std::int64_t milliseconds;
    const char *text;
};

TEST(RecordGaps, ShowsLengthsForPeople)
{
    const DurationCase cases[] = {{0, "0.000 s"},
                                  {850, "0.850 s"},
                                  {12'345, "12.345 s"},
                                  {125'123, "2 min 05.123 s"},
                                  {3'725'123, "1 h 02 min 05.123 s"},
                                  {90'000'000, "25 h 00 min 00.000 s"}};
    for (const DurationCase &c : cases)
        EXPECT_EQ(meterlog::DurationText(c.milliseconds), c.text) << c.milliseconds;

    std::vector<std::int64_t> steps = repeated(100, 30);
    steps.push_back(125'123);
    EXPECT_EQ(meterlog::FormatGaps(findGaps(times(0, steps))),
              "gaps: 1 (no reading for over 1.000 s; one every 0.100 s as a rule)\n"
              "start                          length\n"
              "2026-03-01T00:00:03.000+00:00  2 min 05.123 s\n");
    EXPECT_EQ(meterlog::FormatGaps(findGaps(times(0, repeated(100, 30)))),
              "gaps: none (no reading for over 1.000 s; one every 0.100 s as a rule)\n");
}

} // namespace
