/*
 * Checks how LabState reports a bench's readings over time: the trend for a range and a number of
 * points, and the break a hole leaves in trend, sparkline and stream. Each fixture fills its own
 * LabState through Take before every test, and the tests parse the JSON back. Expected times are
 * offsets from Start, and the fill formulas give the expected values, so changing a fill loop
 * changes what the tests must expect.
 */
#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using namespace labtest;

// Asks for bench "b", the one both fixtures fill. A missing trend fails the test without stopping
// it and gives an empty object, so the caller's lookups find empty arrays instead of reading an
// empty optional.
QJsonObject trendOf(const lab::LabState &state, std::optional<std::int64_t> from,
                    std::optional<std::int64_t> to, int points)
{
    const auto json = state.TrendJson("b", from, to, points);
    EXPECT_TRUE(json);
    return json ? QJsonDocument::fromJson(*json).object() : QJsonObject();
}

// An hour of a bench at quadmeter's pace (A0 and A2 only, 10 readings a second each) with a
// sawtooth, for the bench view's zoomable trend.
class Trend : public testing::Test
{
  protected:
    void SetUp() override
    {
        // 36,000 steps on two inputs make 72,000 readings. The whole-session test expects a point
        // at Start, so the store has to hold them all.
        for (std::int64_t t = 0; t < Hour; t += 100)
            for (int input : {0, 2})
                state.Take(topic("b", input), payload(input, Start + t, rawAt(t)), 0, Start + t);
    }
    // One step per 100 ms, back to 0 after 999: t = 1900 gives 19, t = 99,900 gives 999, t =
    // 100,000 gives 0. The hour thus has 36 teeth, each reaching both extremes.
    static std::uint16_t rawAt(std::int64_t t) { return std::uint16_t((t / 100) % 1000); }
    static constexpr std::int64_t Hour = 3600 * 1000;
    lab::LabState state{"lab", {}};
};

TEST_F(Trend, EveryReadingOfAShortStretch)
{
    // Ten readings lie in this range, far fewer than the 2000 points asked, so none may be merged
    // or dropped.
    const QJsonObject t = trendOf(state, Start + 1000, Start + 1900, 2000);
    EXPECT_EQ(t.value("name").toString(), "b");
    EXPECT_EQ(t.value("inputs").toArray(), QJsonArray({"A0", "A2"}));
    const QJsonArray a2 = t.value("series").toObject().value("A2").toArray();
    ASSERT_EQ(a2.size(), 10) << "both ends included";
    for (int i = 0; i < 10; ++i) {
        const std::int64_t ms = 1000 + i * 100;
        EXPECT_EQ(a2[i].toArray(), point(Start + ms, rawAt(ms)));
    }
}

TEST_F(Trend, TheWholeSessionDecimatedToAboutThePointsAsked)
{
    const QJsonObject t = trendOf(state, std::nullopt, std::nullopt, 0);
    const QJsonArray a0 = t.value("series").toObject().value("A0").toArray();
    EXPECT_GT(a0.size(), 1000);
    EXPECT_LE(a0.size(), 2000 + 2) << "default 2000, and the edges";
    // Both start outside the 0 to 55 V a reading can give, so the first point replaces them.
    double lowest = 1e9, highest = -1;
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (const QJsonValue p : a0) {
        const std::int64_t ms = p.toArray()[0].toInteger();
        EXPECT_GE(ms, previous) << "in time order";
        previous = ms;
        lowest = std::min(lowest, p.toArray()[1].toDouble());
        highest = std::max(highest, p.toArray()[1].toDouble());
    }
    EXPECT_EQ(lowest, 0.0) << "the extremes survive decimation";
    // 53.6572265625 V. Dividing by 1024 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(highest, 999 * 55.0 / 1024);
    EXPECT_EQ(a0.first().toArray()[0].toInteger(), Start);
    EXPECT_LE(trendOf(state, {}, {}, 100).value("series").toObject().value("A0").toArray().size(),
              102);
}

TEST_F(Trend, RangesBeyondTheSessionAndUnknownBenches)
{
    // An unknown bench gives no JSON at all, while a known one with nothing in the range still
    // gives an object.
    EXPECT_FALSE(state.TrendJson("nobody", {}, {}, 0));
    // The width of this range does not fit in 64 signed bits, so code that subtracts its ends
    // would overflow.
    const auto extreme = trendOf(state, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max(), 50);
    EXPECT_FALSE(extreme.value("series").toObject().value("A0").toArray().isEmpty());
    const auto empty = trendOf(state, Start + 2 * Hour, Start + 3 * Hour, 50);
    EXPECT_EQ(empty.value("series").toObject().value("A0").toArray(), QJsonArray());
    const auto reversed = trendOf(state, Start + 2000, Start + 1000, 50);
    EXPECT_EQ(reversed.value("series").toObject().value("A0").toArray(), QJsonArray());
}

// A logger away for 97 s (its readings never came) between two minutes at 10 readings a
// second: the trend holds a point [ms,null] inside the hole, where the chart's line breaks,
// and nowhere else; the same with every reading and decimated.
class Hole : public testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        for (std::int64_t t = 0; t < 60'000; t += 100)
            take(t);
        // Starts at 156,900 ms. Each loop takes 600 readings, 1200 in all.
        for (std::int64_t t = After; t < After + 60'000; t += 100)
            take(t);
    }
    void take(std::int64_t t)
    {
        state.Take(topic("b", 0), payload(0, Start + t, std::uint16_t(t / 100 % 50)), 0, Start + t);
    }
    static constexpr std::int64_t Before = 59'900;         // the last reading before it
    static constexpr std::int64_t After = Before + 97'000; // the first one after
    lab::LabState state{"lab", {}};
};

TEST_P(Hole, BreaksTheTrendThereOnly)
{
    const QJsonArray a0 =
        trendOf(state, {}, {}, GetParam()).value("series").toObject().value("A0").toArray();
    std::vector<std::int64_t> holes;
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (const QJsonValue p : a0) {
        const std::int64_t ms = p.toArray()[0].toInteger() - Start;
        // Strictly later, so the null point needs a time of its own and cannot share that of a
        // reading beside it.
        EXPECT_GT(ms, previous) << "in time order, each moment once";
        previous = ms;
        if (p.toArray()[1].isNull())
            holes.push_back(ms);
    }
    ASSERT_EQ(holes.size(), 1u)
        << QJsonDocument(a0).toJson(QJsonDocument::Compact).left(400).constData();
    EXPECT_GT(holes[0], Before);
    EXPECT_LT(holes[0], After);
}

// With 1200 readings held, 5000 points leave each one in and 100 force decimation.
INSTANTIATE_TEST_SUITE_P(Lab, Hole, testing::Values(5000, 100), [](const auto &info) {
    return info.param == 5000 ? std::string("everyReading") : std::string("decimated");
});

// The tile's sparkline breaks at the hole too: in the snapshot a null between the points
// around it, and the first reading after it says so in the stream.
TEST_F(Hole, BreaksTheSparklineAndIsSaidInTheStream)
{
    // A TEST_F on a parameterized fixture runs once and has no parameter, so GetParam must not be
    // called here.
    const QJsonObject snapshot = QJsonDocument::fromJson(state.SnapshotJson(Start)).object();
    const QJsonArray spark = snapshot.value("benches")[0].toObject().value("spark")["A0"].toArray();
    int nulls = 0;
    for (qsizetype i = 0; i < spark.size(); ++i) {
        // The sparkline marks the break with a bare null, not with the trend's [ms,null] pair.
        if (!spark[i].isNull())
            continue;
        ++nulls;
        // These two stop the test before the neighbours are indexed: a null at either end would
        // have no point beside it.
        ASSERT_GT(i, 0);
        ASSERT_LT(i + 1, spark.size());
        EXPECT_LE(spark[i - 1].toArray()[0].toInteger() - Start, Before);
        EXPECT_GE(spark[i + 1].toArray()[0].toInteger() - Start, After) << "its slot's last";
    }
    EXPECT_EQ(nulls, 1);

    std::vector<std::int64_t> afterHole;
    for (const QJsonValue r :
         QJsonDocument::fromJson(*state.TakeBatch(Start)).object().value("readings").toArray())
        if (r.toObject().value("afterHole").toBool())
            afterHole.push_back(r.toObject().value("ms").toInteger() - Start);
    // The very first reading, at 0 ms, has nothing before it and does not count as coming after a
    // hole.
    EXPECT_EQ(afterHole, std::vector<std::int64_t>({After}));
}

} // namespace
