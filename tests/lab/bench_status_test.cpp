#include "lab/bench_status.h"
#include "lab/lab_state.h"
#include "lab/reading_pace.h"
#include "lab_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace
{

using namespace labtest;

TEST(ReadingPace, MedianGapOfTheLast16Readings)
{
    lab::ReadingPace pace;
    EXPECT_FALSE(pace.Period());
    EXPECT_EQ(pace.QuietSpan(), 1000) << "no pace known yet: the floor";
    std::int64_t t = 0;
    pace.Add(t);
    EXPECT_FALSE(pace.Period());
    // A bench at 2 s, with one long gap (a reconnect) that the median leaves out.
    for (int i = 0; i < 10; ++i)
        pace.Add(t += 2000);
    pace.Add(t += 60'000);
    EXPECT_EQ(pace.Period(), 2000);
    EXPECT_EQ(pace.QuietSpan(), 10'000);
    // Only the last 16 count: twenty readings at 50 ms later, the pace is 50 ms.
    for (int i = 0; i < 20; ++i)
        pace.Add(t += 50);
    EXPECT_EQ(pace.Period(), 50);
    EXPECT_EQ(pace.QuietSpan(), 1000) << "5 periods of 50 ms: floored at a second";
}

TEST(BenchStatus, OfflineWinsThenFreshness)
{
    EXPECT_EQ(lab::StatusAt(true, 5000, 1000), lab::BenchStatus::Offline);
    EXPECT_EQ(lab::StatusAt(false, 5000, 4999), lab::BenchStatus::Online);
    EXPECT_EQ(lab::StatusAt(false, 5000, 5000), lab::BenchStatus::Stale);
    EXPECT_EQ(lab::StatusAt(false, std::nullopt, 0), lab::BenchStatus::Stale);
}

// The bench's status as the stream says it, after each step of a scenario at the given
// moments on the lab's clock.
struct Step {
    std::int64_t at;            // ms after Start, the lab's clock
    const char *message;        // "online", "offline", or "reading" (taken at the same moment)
    const char *expectedStatus; // after Tick(at)
};

struct StatusCase {
    const char *name;
    std::int64_t readingGap; // between the bench's readings, its own clock
    std::vector<Step> steps;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatusTiming : public testing::TestWithParam<StatusCase>
{
};

QString statusOf(lab::LabState &state)
{
    const QJsonArray benches =
        QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
    return benches.isEmpty() ? QString() : benches[0].toObject().value("status").toString();
}

TEST_P(StatusTiming, FollowsStatusTopicAndReadingPace)
{
    const StatusCase &c = GetParam();
    lab::LabState state("lab", {});
    std::int64_t own = Start; // the bench's clock: readings at its own pace
    for (const Step &s : c.steps) {
        const QByteArray message = s.message;
        if (message == "reading") {
            own += c.readingGap;
            ASSERT_EQ(state.Take(topic("b", 0), payload(0, own, 100), 0, Start + s.at),
                      lab::LabState::Outcome::Reading);
        } else if (!message.isEmpty()) {
            const auto outcome = state.Take("lab/b/status", message, 0, Start + s.at);
            ASSERT_TRUE(outcome == lab::LabState::Outcome::Status ||
                        outcome == lab::LabState::Outcome::StatusWithoutBench);
        }
        state.Tick(Start + s.at);
        EXPECT_EQ(statusOf(state), QString::fromLatin1(s.expectedStatus)) << "at " << s.at;
    }
}

std::vector<Step> readingsEvery(std::int64_t gap, int count)
{
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back({i * gap, "reading", "online"});
    return steps;
}

template <class... S> std::vector<Step> then(std::vector<Step> steps, S... more)
{
    (steps.push_back(more), ...);
    return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Lab, StatusTiming,
    testing::Values(
        // 20 readings a second: 5 periods are 250 ms, floored at a second.
        StatusCase{"fastBenchStaleAfterASecond", 50,
                   then(readingsEvery(50, 20), Step{950 + 999, "", "online"},
                        Step{950 + 1000, "", "stale"}, Step{3000, "reading", "online"})},
        // A reading every 2 s: quiet for 9.9 s is fine, 10 s is not.
        StatusCase{"slowBenchStaleAfterFivePeriods", 2000,
                   then(readingsEvery(2000, 17), Step{32'000 + 9999, "", "online"},
                        Step{32'000 + 10'000, "", "stale"})},
        // A bench appears with its first reading, never by a status alone.
        StatusCase{"statusBeforeAnyReadingMakesNoBench",
                   50,
                   {{0, "online", ""}, {10, "offline", ""}, {20, "reading", "online"}}},
        StatusCase{"offlineAtOnceThenBackByAReading", 50,
                   then(readingsEvery(50, 5), Step{210, "offline", "offline"},
                        Step{220, "", "offline"}, Step{5000, "online", "stale"},
                        Step{5010, "reading", "online"})},
        StatusCase{"readingAfterOfflineWithoutOnline", 50,
                   then(readingsEvery(50, 2), Step{100, "offline", "offline"},
                        Step{200, "reading", "online"})},
        StatusCase{"onlineAgainKeepsFreshReadings", 50,
                   then(readingsEvery(50, 3), Step{110, "online", "online"})}),
    [](const auto &info) { return std::string(info.param.name); });

// A stale bench is said in the next batch, once.
TEST(StatusTiming, ChangeFromTheClockGoesInOneBatch)
{
    lab::LabState state("lab", {});
    state.Take(topic("b", 0), payload(0, Start, 100), 0, Start);
    ASSERT_TRUE(state.TakeBatch(Start));
    state.Tick(Start + 500);
    EXPECT_FALSE(state.TakeBatch(Start + 500)) << "nothing changed";
    state.Tick(Start + 1000);
    const auto batch = state.TakeBatch(Start + 1000);
    ASSERT_TRUE(batch);
    const QJsonArray benches = QJsonDocument::fromJson(*batch).object().value("benches").toArray();
    ASSERT_EQ(benches.size(), 1);
    EXPECT_EQ(benches[0].toObject().value("status").toString(), "stale");
    state.Tick(Start + 1250);
    EXPECT_FALSE(state.TakeBatch(Start + 1250));
}

} // namespace
