#include "trend/session_store.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using trend::CurveReadings;
using trend::SessionStore;

constexpr std::int64_t Start = 1'772'409'600'000; // 2026-03-02T00:00Z
constexpr std::int64_t Day = 24LL * 3600 * 1000;

// A reading that tells where it came from: input and moment give the raw value back.
std::uint16_t rawFor(int input, std::int64_t t)
{
    return std::uint16_t((t / 50 + input * 7) % 1024);
}

// quadmeter's poll: one input every 50 ms in turn, the given number of readings.
std::int64_t pollQuadmeter(SessionStore &store, std::int64_t readings)
{
    std::int64_t t = Start;
    for (std::int64_t i = 0; i < readings; ++i, t += 50) {
        const int input = int(i % 4);
        store.Append(input, t, -180, rawFor(input, t));
    }
    return t - 50;
}

// What the session holds of its last day, once it has been running for longer: the whole day,
// the oldest readings gone and counted, memory as sized, every reading still the one appended.
TEST(SessionStore, HoldsTheLastDayOfQuadmeterAndCountsWhatItDrops)
{
    SessionStore store(4);
    const std::int64_t readings = 26 * Day / 50; // 26 hours of readings
    const std::int64_t last = pollQuadmeter(store, readings);

    EXPECT_LE(store.Size(), store.Capacity());
    EXPECT_GE(store.Size(), std::size_t(Day / 50)) << "less than a day of readings held";
    EXPECT_EQ(store.Dropped(), std::uint64_t(readings) - store.Size());
    EXPECT_GT(store.Dropped(), 0u);
    ASSERT_TRUE(store.FirstTime());
    EXPECT_GT(*store.FirstTime(), Start) << "the oldest readings must go";
    EXPECT_LE(*store.FirstTime(), last - Day);
    EXPECT_EQ(store.LastTime(), last);
    EXPECT_LT(store.MemoryBytes(), std::size_t(12) << 20);
    EXPECT_LE(double(store.MemoryBytes()) / double(store.Size()), 6.5);

    std::size_t counted = 0;
    for (int input = 0; input < 4; ++input) {
        const CurveReadings &c = store.Curve(input);
        counted += c.Size();
        // Each curve lost its oldest stretch only: what is left ends at the latest reading.
        EXPECT_GE(*c.LastTime(), last - 3 * 50);
        for (auto p = c.Begin(); p != c.End(); p = c.Next(p)) {
            const auto r = c.At(p);
            ASSERT_EQ(r.raw, rawFor(input, r.utcMilliseconds)) << "input " << input;
            ASSERT_EQ(r.utcOffsetMinutes, -180);
            ASSERT_EQ((r.utcMilliseconds - Start) / 50 % 4, input);
        }
    }
    EXPECT_EQ(counted, store.Size());
}

TEST(SessionStore, DropsOldestChunkOfWhicheverCurveItIs)
{
    SessionStore store(2, 3 * 4 * 4096);
    // Curve 1 starts later: the first chunks to go are curve 0's.
    std::int64_t t = Start;
    for (int i = 0; i < 3 * 4096; ++i)
        store.Append(0, t += 10, 0, 1);
    for (int i = 0; i < 10 * 4096; ++i) {
        store.Append(1, t += 10, 0, 2);
        store.Append(0, t, 0, 1);
    }
    EXPECT_LE(store.Size(), store.Capacity());
    EXPECT_GT(store.Size(), store.Capacity() - 4096);
    EXPECT_EQ(store.Dropped(), std::uint64_t(23 * 4096 - store.Size()));
    // Both curves keep about the same stretch of time.
    const auto firstOf = [&](int curve) { return *store.Curve(curve).FirstTime(); };
    EXPECT_LE(std::abs(firstOf(0) - firstOf(1)), 4096 * 20);
}

TEST(SessionStore, KeepsTimeOrderWhenTheClockGoesBack)
{
    SessionStore store(1);
    store.Append(0, Start + 1000, 60, 10);
    store.Append(0, Start + 500, 60, 11); // clock set back
    store.Append(0, Start + 2000, 60, 12);
    const CurveReadings &c = store.Curve(0);
    std::vector<std::int64_t> times;
    for (auto p = c.Begin(); p != c.End(); p = c.Next(p))
        times.push_back(c.Time(p));
    EXPECT_EQ(times, (std::vector<std::int64_t>{Start + 1000, Start + 1000, Start + 2000}));
}

TEST(SessionStore, KeepsEachReadingsUtcOffsetAcrossAChange)
{
    SessionStore store(1);
    store.Append(0, Start, 60, 1);
    store.Append(0, Start + 100, 120, 2); // summer time begins
    store.Append(0, Start + 200, 120, 3);
    const CurveReadings &c = store.Curve(0);
    std::vector<int> offsets;
    for (auto p = c.Begin(); p != c.End(); p = c.Next(p))
        offsets.push_back(c.At(p).utcOffsetMinutes);
    EXPECT_EQ(offsets, (std::vector<int>{60, 120, 120}));
    EXPECT_EQ(store.LatestUtcOffsetMinutes(), 120);
}

TEST(SessionStore, MemoryStaysBoundedWhateverTheClockDoes)
{
    // An offset that changes at every reading cuts every chunk short.
    SessionStore store(1, 8 * 4096);
    for (int i = 0; i < 20000; ++i)
        store.Append(0, Start + i, i % 2, 5);
    EXPECT_LE(store.MemoryBytes(), (8 + 4 + 1) * sizeof(trend::ReadingChunk));
    EXPECT_EQ(store.Size() + store.Dropped(), 20000u);
}

TEST(SessionStore, IgnoresReadingsOfCurvesItDoesNotHave)
{
    SessionStore store(1);
    store.Append(-1, Start, 0, 1);
    store.Append(1, Start, 0, 1);
    EXPECT_EQ(store.Size(), 0u);
    store.Append(0, Start, 0, 700);
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_EQ(store.HighestRaw(), 700);
}

TEST(SessionStore, TypicalIntervalIsThePollPeriodDespiteMissedReplies)
{
    SessionStore store(1);
    std::int64_t t = Start;
    for (int i = 0; i < 100; ++i)
        store.Append(0, t += (i % 10 == 3 ? 400 : 200), 0, 1);
    EXPECT_EQ(store.Curve(0).TypicalInterval(), 200);
}

} // namespace
