#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;

constexpr std::int64_t Minute = 60 * 1000;
constexpr std::int64_t Year9999 = 253'402'214'400'000 - Start; // 9999-12-31T00:00Z

// One reading of input A0 as a bench sends it: its own time and reading, the lab's clock when it
// comes (both after Start), and what the lab makes of it.
struct Sent {
    std::int64_t own;
    std::uint16_t raw;
    std::int64_t lab;
    Outcome outcome;
};

struct TimeCase {
    const char *name;
    std::vector<Sent> sent;
    std::uint64_t ahead = 0, duplicates = 0, outOfOrder = 0;
    std::vector<std::int64_t> drawn; // the trend's times of A0, after Start
};

void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingTime : public testing::TestWithParam<TimeCase>
{
};

// An outcome by name, for a failure's message.
std::string nameOf(Outcome outcome)
{
    static const char *const names[] = {"Reading",      "OutOfOrder", "Status",     "Duplicate",
                                        "Ahead",        "BadTopic",   "BadPayload", "Oversized",
                                        "IgnoredBench", "NotOurs"};
    return names[int(outcome)];
}

QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

std::vector<std::int64_t> trendTimes(const lab::LabState &state, const char *input)
{
    std::vector<std::int64_t> times;
    const QJsonObject trend = parsed(*state.TrendJson("b", {}, {}, 0));
    for (const QJsonValue p : trend.value("series").toObject().value(input).toArray())
        times.push_back(p.toArray()[0].toInteger() - Start);
    return times;
}

// What each reading becomes, what is counted, and what the trend draws: a bench's clock cannot
// make the lab drop its true readings, and the trend stays in time order.
TEST_P(ReadingTime, RefusedRepeatedOrKept)
{
    const TimeCase &c = GetParam();
    lab::LabState state("lab", {});
    for (const Sent &s : c.sent)
        EXPECT_EQ(
            nameOf(state.Take(topic("b", 0), payload(0, Start + s.own, s.raw), 0, Start + s.lab)),
            nameOf(s.outcome))
            << "the reading at " << s.own << " on the bench's clock, " << s.lab << " on the lab's";
    EXPECT_EQ(state.Ignored().ahead, c.ahead);
    EXPECT_EQ(state.Ignored().duplicates, c.duplicates);
    EXPECT_EQ(state.Ignored().outOfOrder, c.outOfOrder);
    EXPECT_EQ(trendTimes(state, "A0"), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Lab, ReadingTime,
    testing::Values(TimeCase{"aClockAMinuteFastIsTaken",
                             {{Minute, 1, 0, Outcome::Reading},
                              {Minute + 100, 2, 100, Outcome::Reading}},
                             0,
                             0,
                             0,
                             {Minute, Minute + 100}},
                    TimeCase{"pastTwoMinutesAheadIsRefused",
                             {{2 * Minute + 1, 1, 0, Outcome::Ahead}, {0, 2, 0, Outcome::Reading}},
                             1,
                             0,
                             0,
                             {0}},
                    TimeCase{"aReadingDated9999PoisonsNothing",
                             {{0, 1, 0, Outcome::Reading},
                              {Year9999, 2, 50, Outcome::Ahead},
                              {100, 3, 100, Outcome::Reading},
                              {200, 4, 200, Outcome::Reading}},
                             1,
                             0,
                             0,
                             {0, 100, 200}},
                    // Corrected by 10 minutes: its readings go on, kept and counted, drawn again
                    // once its clock passes the old time.
                    TimeCase{"aClockSetBackTenMinutes",
                             {{0, 1, 0, Outcome::Reading},
                              {100, 2, 100, Outcome::Reading},
                              {200 - 10 * Minute, 3, 200, Outcome::OutOfOrder},
                              {300 - 10 * Minute, 4, 300, Outcome::OutOfOrder},
                              {300 - 10 * Minute, 4, 310, Outcome::Duplicate},
                              {150, 5, 10 * Minute + 150, Outcome::Reading}},
                             0,
                             1,
                             2,
                             {0, 100, 150}},
                    // A logger sending again what the broker never confirmed, after newer readings.
                    TimeCase{"aRepeatAmongTheRecentReadings",
                             {{0, 1, 0, Outcome::Reading},
                              {100, 2, 100, Outcome::Reading},
                              {200, 3, 200, Outcome::Reading},
                              {100, 2, 250, Outcome::Duplicate},
                              {100, 9, 250, Outcome::OutOfOrder},
                              {200, 3, 250, Outcome::Duplicate}},
                             0,
                             2,
                             1,
                             {0, 100, 200}},
                    TimeCase{"aLateReadingIsKept",
                             {{0, 1, 0, Outcome::Reading},
                              {200, 3, 200, Outcome::Reading},
                              {100, 2, 300, Outcome::OutOfOrder}},
                             0,
                             0,
                             1,
                             {0, 200}}),
    [](const auto &info) { return std::string(info.param.name); });

// After a bench's clock is set back, what its board reads now is streamed, marked late, and is
// the snapshot's last reading, while the sparkline and the trend keep time order.
TEST(ReadingTimeLive, AReadingOutOfOrderIsStreamedLateAndIsTheLastValue)
{
    lab::LabState state("lab", {});
    state.Take(topic("b", 0), payload(0, Start, 1), 0, Start);
    state.Take(topic("b", 0), payload(0, Start + 100, 2), 0, Start + 100);
    state.TakeBatch(Start + 120);

    ASSERT_EQ(state.Take(topic("b", 0), payload(0, Start + 200 - 10 * Minute, 3), 0, Start + 200),
              Outcome::OutOfOrder);
    const auto batch = state.TakeBatch(Start + 220);
    ASSERT_TRUE(batch);
    const QJsonArray readings = parsed(*batch).value("readings").toArray();
    ASSERT_EQ(readings.size(), 1) << batch->constData();
    const QJsonObject late = readings[0].toObject();
    EXPECT_EQ(late.value("ms").toInteger(), Start + 200 - 10 * Minute);
    EXPECT_EQ(late.value("reading").toInt(), 3);
    EXPECT_EQ(late.value("late"), QJsonValue(true));

    const QJsonObject bench =
        parsed(state.SnapshotJson(Start + 230)).value("benches").toArray()[0].toObject();
    const QJsonObject last = bench.value("last").toObject().value("A0").toObject();
    EXPECT_EQ(last.value("ms").toInteger(), Start + 200 - 10 * Minute);
    EXPECT_EQ(last.value("reading").toInt(), 3);
    EXPECT_EQ(bench.value("spark").toObject().value("A0").toArray(),
              QJsonArray({point(Start + 100, 2)}))
        << "the sparkline: the last of its 2 s slot, in time order";
    EXPECT_EQ(trendTimes(state, "A0"), std::vector<std::int64_t>({0, 100}));

    // Once the clock passes the old time the readings are in time order again, not late.
    ASSERT_EQ(state.Take(topic("b", 0), payload(0, Start + 150, 4), 0, Start + 10 * Minute + 150),
              Outcome::Reading);
    const QJsonObject next = parsed(*state.TakeBatch(Start + 10 * Minute + 170))
                                 .value("readings")
                                 .toArray()[0]
                                 .toObject();
    EXPECT_FALSE(next.contains("late"));
    EXPECT_EQ(next.value("reading").toInt(), 4);
}

// The session's files hold every reading kept, out of order too, and never one dated too far
// ahead; a session that already holds one (an earlier meterlab wrote it) is read back without
// it, so that the input's true readings are taken after a restart.
TEST(ReadingTimeOnDisk, KeptReadingsAreWrittenAndTheRestoreAppliesTheSameRule)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/session";
    {
        lab::LabState state("lab", dir, Start);
        state.Take(topic("b", 0), payload(0, Start, 1), 0, Start);
        state.Take(topic("b", 0), payload(0, Start + Year9999, 2), 0, Start + 10);
        state.Take(topic("b", 0), payload(0, Start - 10 * Minute, 3), 0, Start + 20);
        state.Flush();
        const QByteArray expected = "bench,time,input,reading,volts\nb," + csvLine(0, Start, 1) +
                                    "b," + csvLine(0, Start - 10 * Minute, 3);
        EXPECT_EQ(contents(dir + "/lab.csv").toStdString(), expected.toStdString());
    }
    // As an earlier meterlab left it: the 9999 reading in the bench's record.
    QFile record(dir + "/benches/0001.csv");
    ASSERT_TRUE(record.open(QIODevice::Append));
    record.write(csvLine(0, Start + Year9999, 2));
    record.close();

    lab::LabState state("lab", dir, Start + 100);
    EXPECT_EQ(trendTimes(state, "A0"), std::vector<std::int64_t>({0}));
    EXPECT_EQ(state.Take(topic("b", 0), payload(0, Start + 100, 4), 0, Start + 100),
              Outcome::Reading);
    EXPECT_EQ(state.Take(topic("b", 0), payload(0, Start - 10 * Minute, 3), 0, Start + 100),
              Outcome::Duplicate)
        << "a reading out of order read back is recent too";
    EXPECT_EQ(trendTimes(state, "A0"), std::vector<std::int64_t>({0, 100}));
}

QString statusOf(const lab::LabState &state)
{
    const QJsonArray benches = parsed(state.BenchesJson()).value("benches").toArray();
    return benches.isEmpty() ? QString() : benches[0].toObject().value("status").toString();
}

// How long a bench stays "en línea" after its last reading is measured on the steady clock:
// the lab's wall clock set back or forward changes nothing.
struct ClockCase {
    const char *name;
    std::int64_t wallStep; // the wall clock set forward (or back) after the last reading
    std::int64_t quietFor; // steady time since the last reading
    const char *status;
};

void PrintTo(const ClockCase &c, std::ostream *os)
{
    *os << c.name;
}

class Freshness : public testing::TestWithParam<ClockCase>
{
};

TEST_P(Freshness, JudgedOnTheSteadyClock)
{
    const ClockCase &c = GetParam();
    constexpr std::int64_t Steady = 5'000'000; // any start
    lab::LabState state("lab", {});
    std::int64_t t = 0;
    for (; t < 2000; t += 100) // 10 a second: quiet for a second is stale
        state.Take(topic("b", 0), payload(0, Start + t, 1), 0, lab::LabTime(Start + t, Steady + t));
    const std::int64_t last = t - 100;
    state.Tick(lab::LabTime(Start + last + c.wallStep + c.quietFor, Steady + last + c.quietFor));
    EXPECT_EQ(statusOf(state).toStdString(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Lab, Freshness,
    testing::Values(ClockCase{"wallSetForwardAnHour", 60 * Minute, 500, "online"},
                    ClockCase{"wallSetBackAnHour", -60 * Minute, 5000, "stale"},
                    ClockCase{"wallSetBackTenMinutesStillQuiet", -10 * Minute, 1000, "stale"},
                    ClockCase{"wallUnchanged", 0, 999, "online"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
