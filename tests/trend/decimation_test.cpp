/*
 * Checks the decimated form of a curve, which keeps four raw values per pixel column that has
 * readings, against slower ways of getting the same picture. Readings go into a SessionStore,
 * Decimate reduces its curve for a range, width and gap, and expectSame compares the result with a
 * hand-written table or with bruteForce on random sessions. A further test draws both the full and
 * the decimated curve with ColumnRaster and compares pixels. The last two cover the number of
 * columns and the choice of gap.
 */
#include "trend/column_raster.h"
#include "trend/decimation.h"
#include "trend/session_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace
{

using trend::DecimatedColumn;
using trend::DecimatedCurve;
using trend::EdgeReading;
using trend::SessionStore;
using trend::TimeRange;

struct Reading {
    std::int64_t t;
    std::uint16_t raw;
};

SessionStore storeOf(const std::vector<Reading> &readings)
{
    SessionStore store(1);
    for (const Reading &r : readings)
        store.Append(0, r.t, 0, r.raw);
    return store;
}

// The same picture worked out the long way: every reading put in its column, each column's
// first reading, lowest and highest (the earlier one of equals) in the order they came, and last.
DecimatedCurve bruteForce(const std::vector<Reading> &readings, const TimeRange &range, int width,
                          std::int64_t gap)
{
    DecimatedCurve out;
    std::size_t i = 0;
    // Both ends of the range are inclusive, so i stops at the first reading at or after from, and
    // end one past the last reading at or before to. Readings must be in time order.
    while (i < readings.size() && readings[i].t < range.from)
        ++i;
    std::size_t end = i;
    while (end < readings.size() && readings[end].t <= range.to)
        ++end;
    std::optional<std::int64_t> last;
    // The reading before the range counts when its successor is close enough, even if that
    // successor lies beyond the range. With readings at 0 and 900, a range of 400 to 500 and a gap
    // of 1000, this sets before, and the check after the loop sets after with no column between.
    if (i > 0 && i < readings.size() && readings[i].t - readings[i - 1].t <= gap) {
        out.before = EdgeReading{readings[i - 1].t, readings[i - 1].raw};
        last = readings[i - 1].t;
    }
    while (i < end) {
        const auto span = range.to - range.from;
        const auto column = [&](std::int64_t t) {
            // A reading at the very end would land one past the last column: 1000 * 10 / 1000 is
            // 10, so it is held to 9.
            return int(std::min<std::int64_t>(width - 1, (t - range.from) * width / span));
        };
        const int k = column(readings[i].t);
        std::size_t j = i, lo = i, hi = i;
        for (; j < end && column(readings[j].t) == k; ++j) {
            // Strict comparisons keep the earliest of equal extremes: 5, 1, 9, 1 has its lowest at
            // index 1, so 1 comes before 9. With <= it would be index 3 and the order would turn
            // round.
            if (readings[j].raw < readings[lo].raw)
                lo = j;
            if (readings[j].raw > readings[hi].raw)
                hi = j;
        }
        // Here last is still the previous column's last reading, or the one before the range; with
        // neither, nothing joins.
        const bool joined = last && readings[i].t - *last <= gap;
        const auto a = lo <= hi ? readings[lo].raw : readings[hi].raw;
        const auto b = lo <= hi ? readings[hi].raw : readings[lo].raw;
        out.columns.push_back({k, readings[i].raw, a, b, readings[j - 1].raw, joined});
        last = readings[j - 1].t;
        i = j;
    }
    if (end < readings.size() && last && readings[end].t - *last <= gap)
        out.after = EdgeReading{readings[end].t, readings[end].raw};
    return out;
}

void expectSame(const DecimatedCurve &got, const DecimatedCurve &want)
{
    // The sizes must match before the loop may index both lists. A fatal failure leaves just this
    // function, so a caller that goes on has to check for it.
    ASSERT_EQ(got.columns.size(), want.columns.size());
    for (std::size_t i = 0; i < want.columns.size(); ++i)
        ASSERT_EQ(got.columns[i], want.columns[i])
            << "column entry " << i << " (x " << want.columns[i].x << ")";
    EXPECT_EQ(got.before, want.before);
    EXPECT_EQ(got.after, want.after);
}

DecimatedCurve decimate(const std::vector<Reading> &readings, const TimeRange &range, int width,
                        std::int64_t gap)
{
    const SessionStore store = storeOf(readings);
    return trend::Decimate(store.Curve(0), range, width, gap);
}

struct Case {
    const char *name;
    std::vector<Reading> readings;
    TimeRange range;
    int width;
    // Columns read as x, first, earlier extreme, later extreme, last and joined, followed by the
    // edge readings before and after. {0, 5, 9, 1, 4, false} is column 0, entered at 5, up to 9,
    // down to 1 and left at 4, with no line from the left.
    DecimatedCurve expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class DecimationCase : public testing::TestWithParam<Case>
{
};

TEST_P(DecimationCase, GivesTheColumnsExpected)
{
    const Case &c = GetParam();
    expectSame(decimate(c.readings, c.range, c.width, 1000), c.expected);
}

// Ten columns of 100 ms each over the second from t=0.
const TimeRange Second{0, 1000};

INSTANTIATE_TEST_SUITE_P(
    Table, DecimationCase,
    testing::Values(
        Case{"OneReadingPerColumn",
             {{0, 5}, {100, 6}, {200, 7}},
             Second,
             10,
             {{{0, 5, 5, 5, 5, false}, {1, 6, 6, 6, 6, true}, {2, 7, 7, 7, 7, true}}, {}, {}}},
        Case{"MaximumBeforeMinimumKeepsItsOrder",
             {{0, 5}, {10, 9}, {20, 1}, {30, 4}},
             Second,
             10,
             {{{0, 5, 9, 1, 4, false}}, {}, {}}},
        Case{"EqualExtremesTakeTheEarlierOne",
             {{0, 5}, {10, 1}, {20, 9}, {30, 1}},
             Second,
             10,
             {{{0, 5, 1, 9, 1, false}}, {}, {}}},
        // The line between two columns runs from the last reading of one to the first of the
        // next, not from an extreme to an extreme.
        Case{"ColumnsJoinAtTheirLastAndFirstReadings",
             {{0, 5}, {30, 9}, {60, 1}, {90, 6}, {100, 2}, {130, 8}, {160, 0}, {190, 3}},
             Second,
             10,
             {{{0, 5, 9, 1, 6, false}, {1, 2, 8, 0, 3, true}}, {}, {}}},
        Case{"GapBreaksTheLine",
             {{0, 5}, {100, 5}, {2000, 5}, {2100, 5}},
             {0, 2200},
             22,
             {{{0, 5, 5, 5, 5, false},
               {1, 5, 5, 5, 5, true},
               {20, 5, 5, 5, 5, false},
               {21, 5, 5, 5, 5, true}},
              {},
              {}}},
        Case{"LastMomentOfTheRangeIsInTheLastColumn",
             {{1000, 4}},
             Second,
             10,
             {{{9, 4, 4, 4, 4, false}}, {}, {}}},
        Case{"ReadingsJustOutsideCarryTheLineToTheEdges",
             {{-200, 1}, {300, 2}, {1200, 3}},
             Second,
             10,
             {{{3, 2, 2, 2, 2, true}}, EdgeReading{-200, 1}, EdgeReading{1200, 3}}},
        Case{"ZoomedBetweenTwoReadingsStillShowsTheLine",
             {{0, 1}, {900, 9}},
             {400, 500},
             100,
             {{}, EdgeReading{0, 1}, EdgeReading{900, 9}}},
        Case{"NoLineAcrossAGapOutsideTheRange",
             {{-5000, 1}, {500, 2}, {9000, 3}},
             Second,
             10,
             {{{5, 2, 2, 2, 2, false}}, {}, {}}},
        Case{"NothingInAnEmptyStretch", {{-5000, 1}, {9000, 3}}, Second, 10, {{}, {}, {}}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Many readings per column cross block and chunk boundaries: the summaries must give exactly
// what a scan of every reading gives, for any stretch and width.
TEST(Decimation, KeepsEveryMinimumAndMaximumOfRandomSessions)
{
    // The seed is fixed, so a failing session and view can be run again.
    std::mt19937_64 random(20260301);
    for (int session = 0; session < 12; ++session) {
        std::vector<Reading> readings;
        std::int64_t t = std::int64_t(random() % 100000);
        const int count = 1 + int(random() % 30000);
        // Steps can be 0, so several readings may share one time.
        std::uniform_int_distribution<int> step(0, 60);
        for (int i = 0; i < count; ++i) {
            // Mostly a steady poll, now and then a pause, now and then a spike.
            t += random() % 500 == 0 ? 1000 + std::int64_t(random() % 20000) : step(random);
            const auto raw =
                std::uint16_t(random() % 50 == 0 ? random() % 65536 : 400 + random() % 200);
            readings.push_back({t, raw});
        }
        const SessionStore store = storeOf(readings);
        const std::int64_t first = readings.front().t, last = readings.back().t;
        for (int view = 0; view < 40; ++view) {
            // The span is at least 1, as bruteForce divides by it, and ranges may begin up to 1000
            // ms before the first reading or run past the last. The added 2000 also keeps the
            // modulus above zero for a session of one reading.
            const std::int64_t span =
                1 + std::int64_t(random() % std::uint64_t(last - first + 2000));
            const std::int64_t from =
                first - 1000 + std::int64_t(random() % std::uint64_t(last - first + 2000));
            const TimeRange range{from, from + span};
            const int width = 1 + int(random() % 2000);
            const std::int64_t gap = 100 + std::int64_t(random() % 3000);
            SCOPED_TRACE(testing::Message()
                         << "session " << session << " view " << view << " from " << from
                         << " span " << span << " width " << width << " gap " << gap);
            expectSame(trend::Decimate(store.Curve(0), range, width, gap),
                       bruteForce(readings, range, width, gap));
            // Stops at the first fatal mismatch, which would otherwise only end expectSame and let
            // the loops go on.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Drawn at its columns' centres, the decimated curve is the line through every reading, pixel
// for pixel: within a column that line covers the rows from the lowest reading to the highest,
// and from one column to the next it runs from the last reading to the first, so the decimated
// line must join there too (joining the extremes moves the joins by up to the plot's height).
TEST(Decimation, DrawsTheLineThroughEveryReadingPixelForPixel)
{
    constexpr int Rows = 64;
    std::mt19937_64 random(20260302);
    for (int session = 0; session < 6; ++session) {
        std::vector<Reading> readings;
        std::int64_t t = 0;
        for (int i = 0; i < 5000; ++i) {
            // Pauses are at least 2000 ms and other steps at most 39 ms, so with a gap of 1000 the
            // line breaks at the pauses and nowhere else.
            t += random() % 300 == 0 ? 2000 + std::int64_t(random() % 5000)
                                     : std::int64_t(random() % 40);
            readings.push_back({t, std::uint16_t(random() % 1024)});
        }
        const SessionStore store = storeOf(readings);
        for (int view = 0; view < 20; ++view) {
            const std::int64_t span = 1 + std::int64_t(random() % std::uint64_t(t + 1000));
            const std::int64_t from = std::int64_t(random() % std::uint64_t(t + 1000)) - 500;
            const TimeRange range{from, from + span};
            const int width = 1 + int(random() % 400);
            const std::int64_t gap = 1000;
            SCOPED_TRACE(testing::Message() << "session " << session << " view " << view << " from "
                                            << from << " span " << span << " width " << width);
            const auto x = [&](std::int64_t moment) {
                return trend::ColumnOf(range, width, moment) + 0.5;
            };
            // Raw values run from 0 to 1023 and map to row centres at the ends: 0 gives 0.5 and
            // 1023 gives 63.5, within the 64 rows.
            const auto y = [](std::uint16_t raw) { return 0.5 + raw * (Rows - 1) / 1023.0; };
            const trend::PixelBox clip{0, 0, width, Rows};

            // Both pictures start from zeros and share size, clip and the raster's last argument,
            // so a difference can come from the points alone.
            std::vector<std::uint32_t> everyReading(std::size_t(width * Rows), 0);
            trend::ColumnRaster line(everyReading.data(), width, clip, 1);
            for (std::size_t i = 0; i < readings.size(); ++i) {
                const Reading &r = readings[i];
                // Each reading's own pixel, and the line from the one before unless a gap
                // parts them.
                if (i == 0 || r.t - readings[i - 1].t > gap)
                    line.MoveTo(x(r.t), y(r.raw));
                line.LineTo(x(r.t), y(r.raw));
            }

            std::vector<std::uint32_t> decimated(std::size_t(width * Rows), 0);
            trend::ColumnRaster columns(decimated.data(), width, clip, 1);
            const DecimatedCurve d = trend::Decimate(store.Curve(0), range, width, gap);
            // A line needs a starting point: before supplies it if present, otherwise the first
            // column does its own MoveTo, whatever joined says.
            bool started = false;
            if (d.before) {
                columns.MoveTo(x(d.before->utcMilliseconds), y(d.before->raw));
                started = true;
            }
            for (const DecimatedColumn &c : d.columns) {
                if (!started || !c.joined)
                    columns.MoveTo(c.x + 0.5, y(c.first));
                columns.LineTo(c.x + 0.5, y(c.first));
                // The x is the same throughout, so these are vertical strokes that cover the rows
                // between the column's extremes and leave the pen at the last reading, from where
                // the next joined column goes on.
                for (const std::uint16_t raw : {c.earlier, c.later, c.last})
                    columns.LineTo(c.x + 0.5, y(raw));
                started = true;
            }
            if (d.after)
                columns.LineTo(x(d.after->utcMilliseconds), y(d.after->raw));

            for (int row = 0; row < Rows; ++row)
                for (int col = 0; col < width; ++col)
                    ASSERT_EQ(decimated[std::size_t(row * width + col)],
                              everyReading[std::size_t(row * width + col)])
                        << "pixel column " << col << " row " << row;
        }
    }
}

TEST(Decimation, AtMostOnePairPerColumnWhateverTheSession)
{
    SessionStore store(1);
    // 18,000 readings over 1920 columns of 1875 ms leave at least nine in each column, so none is
    // empty and the entries' x runs from 0 without holes.
    for (std::int64_t t = 0; t < 3'600'000; t += 200)
        store.Append(0, t, 0, std::uint16_t(t % 1024));
    const auto d = trend::Decimate(store.Curve(0), {0, 3'600'000}, 1920, 1000);
    ASSERT_EQ(d.columns.size(), 1920u);
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        EXPECT_EQ(d.columns[i].x, int(i));
}

TEST(Decimation, GapIsSeveralPollPeriodsAndAtLeastASecond)
{
    const auto gapOf = [](std::int64_t period) {
        SessionStore store(1);
        for (int i = 0; i < 100; ++i)
            store.Append(0, i * period, 0, 1);
        return trend::GapThreshold(store.Curve(0));
    };
    // The expected values fit five periods with a floor of one second: 500 is raised to 1000, 5 *
    // 200 is 1000 and 5 * 2000 is 10,000.
    EXPECT_EQ(gapOf(100), 1000);   // unimeter's poll
    EXPECT_EQ(gapOf(200), 1000);   // an input of quadmeter
    EXPECT_EQ(gapOf(2000), 10000); // meterlog, slowly
}

} // namespace
