/*
 * Feeds LabState the messages a broker might deliver, malformed, oversized, repeated or too many,
 * and checks what becomes of each, what is counted and what stays bounded. The table of single
 * messages gives each one a fresh state, so no case depends on another. The duplicate and bench
 * limit tests keep one state over many calls, where the order of the calls decides the outcome.
 * The memory test drives a Bench directly, without topics or payloads.
 */
#include "lab/bench.h"
#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;

// A typed null member pointer: it tests as false, which marks a case that raises no count.
std::uint64_t lab::IgnoredCounts::*const NoCount = nullptr;

// One row of the table: a message and what must come of it. `counted` comes last so that rows
// which count nothing can leave it out.
struct MessageCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QByteArray topic;
    QByteArray payload;
    // A size larger than the payload plays a message that was cut before it got here: the size
    // given decides, not the bytes left.
    std::size_t payloadSize; // 0: the payload's own
    Outcome outcome;
    std::uint64_t lab::IgnoredCounts::*counted = NoCount;
};

// Makes a failure show the case's name instead of the raw bytes of the struct. GoogleTest finds it
// by argument-dependent lookup, so it has to stay in the namespace of MessageCase.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class UntrustedMessage : public testing::TestWithParam<MessageCase>
{
};

// Each message on its own: what becomes of it and what it counts. Nothing but a reading makes a
// bench.
TEST_P(UntrustedMessage, TakenOrIgnoredAndCounted)
{
    const MessageCase &c = GetParam();
    lab::LabState state("lab", {});
    EXPECT_EQ(state.Take(c.topic, c.payload, c.payloadSize, Start), c.outcome);
    lab::IgnoredCounts expected;
    if (c.counted)
        expected.*c.counted = 1;
    // Compares all the counts at once, so a message that also raised a second one would fail.
    EXPECT_EQ(state.Ignored(), expected);
    const bool makesBench = c.outcome == Outcome::Reading;
    const QJsonArray benches =
        QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
    EXPECT_EQ(benches.size(), makesBench ? 1 : 0);
    // A batch is due for a reading or for a changed count. Messages that are not ours, a status
    // without a bench and a cleared status give neither, so the page is sent nothing.
    EXPECT_EQ(state.TakeBatch(Start).has_value(), makesBench || c.counted);
}

// Says input 0 and 512 * 55 / 1024 = 27.5 V. The table relies on both: "wrongInput" sends it under
// input 1's topic, and "voltsNotTheReadings" replaces the text 27.5.
const QByteArray Reading = payload(0, Start, 512);

// The rows sit close to the limits: 1024 bytes fit and 1025 do not, padding included, and a name
// of 65 bytes is refused. "badTopicBeforeSize" breaks two rules at once and fixes their order: the
// topic is judged first, so only badTopics rises.
INSTANTIATE_TEST_SUITE_P(
    Lab, UntrustedMessage,
    testing::Values(
        MessageCase{"reading", topic("b", 0), Reading, 0, Outcome::Reading},
        MessageCase{"statusOfNoBench", "lab/b/status", "offline", 0, Outcome::StatusWithoutBench},
        MessageCase{"markupName", topic("<img src=x onerror=alert(1)>", 0), Reading, 0,
                    Outcome::Reading},
        MessageCase{"notOurs", "other/b/A0", Reading, 0, Outcome::NotOurs},
        MessageCase{"discovery", "homeassistant/sensor/b/config", "{}", 0, Outcome::NotOurs},
        MessageCase{"deeperTopic", "lab/b/A0/x", Reading, 0, Outcome::BadTopic,
                    &lab::IgnoredCounts::badTopics},
        MessageCase{"controlInName", topic("a\x1b[31m", 0), Reading, 0, Outcome::BadTopic,
                    &lab::IgnoredCounts::badTopics},
        MessageCase{"longName", topic(QByteArray(65, 'x'), 0), Reading, 0, Outcome::BadTopic,
                    &lab::IgnoredCounts::badTopics},
        MessageCase{"badTopicBeforeSize", "lab/b/A7", QByteArray(5000, 'x'), 0, Outcome::BadTopic,
                    &lab::IgnoredCounts::badTopics},
        MessageCase{"oversized", topic("b", 0), QByteArray(1025, ' '), 0, Outcome::Oversized,
                    &lab::IgnoredCounts::oversized},
        MessageCase{"oversizedPaddedReading", topic("b", 0), Reading + QByteArray(1100, ' '), 0,
                    Outcome::Oversized, &lab::IgnoredCounts::oversized},
        MessageCase{"cutBySubscriber", topic("b", 0), Reading, 1 << 20, Outcome::Oversized,
                    &lab::IgnoredCounts::oversized},
        MessageCase{"justFits", topic("b", 0), Reading + QByteArray(1024 - Reading.size(), ' '), 0,
                    Outcome::Reading},
        MessageCase{"oversizedStatus", "lab/b/status", QByteArray(2000, 'o'), 0, Outcome::Oversized,
                    &lab::IgnoredCounts::oversized},
        MessageCase{"garbage", topic("b", 0), "\xff\xfe garbage", 0, Outcome::BadPayload,
                    &lab::IgnoredCounts::badPayloads},
        MessageCase{"wrongInput", topic("b", 1), Reading, 0, Outcome::BadPayload,
                    &lab::IgnoredCounts::badPayloads},
        MessageCase{"voltsNotTheReadings", topic("b", 0),
                    QByteArray(Reading).replace("27.5", "27.6"), 0, Outcome::BadPayload,
                    &lab::IgnoredCounts::badPayloads},
        MessageCase{"badStatus", "lab/b/status", "maybe", 0, Outcome::BadPayload,
                    &lab::IgnoredCounts::badPayloads},
        MessageCase{"emptyStatusClearsARetainedOne", "lab/b/status", "", 0, Outcome::Cleared}),
    [](const auto &info) { return std::string(info.param.name); });

// Redeliveries and resends: an exact repeat of a recent reading of the input is kept out of the
// store, the stream and the files; an earlier reading that is not a repeat is kept (counted,
// streamed late, not drawn); other inputs keep their own order.
TEST(Duplicates, ExactRepeatsOfAnInputsRecentReadingsAreIgnored)
{
    lab::LabState state("lab", {});
    // The raw reading is the millisecond offset itself, so two calls with the same input and
    // offset are the same message, and different offsets differ in both time and value.
    const auto take = [&](int input, std::int64_t ms) {
        return state.Take(topic("b", input), payload(input, Start + ms, std::uint16_t(ms)), 0,
                          Start + 1000);
    };
    EXPECT_EQ(take(0, 100), Outcome::Reading);
    EXPECT_EQ(take(0, 100), Outcome::Duplicate) << "redelivered";
    EXPECT_EQ(take(0, 50), Outcome::OutOfOrder) << "out of order, not a repeat";
    EXPECT_EQ(take(0, 50), Outcome::Duplicate) << "that one redelivered";
    EXPECT_EQ(take(1, 50), Outcome::Reading) << "another input has its own last";
    EXPECT_EQ(take(-1, 100), Outcome::Reading) << "and so has \"reading\"";
    EXPECT_EQ(take(0, 101), Outcome::Reading);
    EXPECT_EQ(take(1, 50), Outcome::Duplicate);
    // Of the eight calls, the second 100 and the second 50 on input 0 and the second 50 on input 1
    // are repeats; the other five are kept.
    EXPECT_EQ(state.Ignored().duplicates, 3u);
    EXPECT_EQ(state.Ignored().outOfOrder, 1u);

    const QJsonObject batch = QJsonDocument::fromJson(*state.TakeBatch(Start + 1000)).object();
    QList<qint64> times;
    QList<bool> late;
    for (const QJsonValue r : batch.value("readings").toArray()) {
        times << r.toObject().value("ms").toInteger() - Start;
        late << r.toObject().value("late").toBool();
    }
    // The stream keeps the order of arrival, not of time, and mixes the inputs: the first 50 is
    // input 0's late one, the second is input 1's.
    EXPECT_EQ(times, QList<qint64>({100, 50, 50, 100, 101})) << "each once";
    EXPECT_EQ(late, QList<bool>({false, true, false, false, false})) << "A0's at 50 is not drawn";
    const auto trend = QJsonDocument::fromJson(*state.TrendJson("b", {}, {}, 0)).object();
    // Only 100 and 101 are drawn; the late reading at 50 is in the stream but not in the trend.
    EXPECT_EQ(trend.value("series").toObject().value("A0").toArray().size(), 2);
}

QByteArray benchName(int i)
{
    return "bench" + QByteArray::number(i);
}

// The 501st bench and every later new one are refused, each name counted once and said once
// on standard error; the benches already there go on.
TEST(BenchLimit, The501stBenchIsIgnoredCountedAndSaidOnce)
{
    lab::LabState state("lab", {});
    // The same payload at the same time serves every bench, since repeats are looked for within
    // one bench's input. Reaching exactly 500 gives no notice yet.
    for (int i = 1; i <= 500; ++i)
        ASSERT_EQ(state.Take(topic(benchName(i), 0), Reading, 0, Start), Outcome::Reading);
    EXPECT_TRUE(state.TakeNotices().isEmpty());

    EXPECT_EQ(state.Take(topic("bench501", 0), Reading, 0, Start), Outcome::IgnoredBench);
    EXPECT_EQ(state.Take("lab/bench501/status", "online", 0, Start), Outcome::StatusWithoutBench)
        << "a status takes no place";
    EXPECT_EQ(state.Take(topic("bench502", 0), Reading, 0, Start), Outcome::IgnoredBench);
    // The status of bench501 adds nothing: only refused readings count, here one each from
    // bench501 and bench502.
    EXPECT_EQ(state.Ignored().ignoredBenches, 2u) << "distinct names";
    // Taking the notices empties the list. The one notice names the first bench refused, and
    // bench502 adds none.
    const QStringList notices = state.TakeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("500")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("bench501")) << notices[0].toStdString();
    EXPECT_TRUE(state.TakeNotices().isEmpty()) << "said once";

    // A later time than the bench's first reading, so this is neither a repeat nor out of order.
    EXPECT_EQ(state.Take(topic("bench1", 0), payload(0, Start + 50, 1), 0, Start + 50),
              Outcome::Reading);
    EXPECT_FALSE(state.BenchCsvPath("bench501"));
    EXPECT_FALSE(state.TrendJson("bench501", {}, {}, 0));
    const QJsonArray benches =
        QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
    EXPECT_EQ(benches.size(), 500);
}

// A flood of new names past the limit: the first thousand are remembered, then every message
// counts; memory does not grow with them.
TEST(BenchLimit, AFloodOfNamesCountsMessagesPastAThousand)
{
    lab::LabState state("lab", {});
    for (int i = 1; i <= 500; ++i)
        state.Take(topic(benchName(i), 0), Reading, 0, Start);
    // 501 to 1500 are exactly 1000 new names, which fills the memory of refused names.
    for (int i = 501; i <= 1500; ++i)
        state.Take(topic(benchName(i), 0), Reading, 0, Start);
    EXPECT_EQ(state.Ignored().ignoredBenches, 1000u);
    state.Take(topic("bench600", 0), Reading, 0, Start); // remembered
    EXPECT_EQ(state.Ignored().ignoredBenches, 1000u);
    // The 1001st name is not remembered, so its second message counts again: 1000 + 2 = 1002.
    state.Take(topic("bench5000", 0), Reading, 0, Start);
    state.Take(topic("bench5000", 0), Reading, 0, Start);
    EXPECT_EQ(state.Ignored().ignoredBenches, 1002u) << "past a thousand names, each message";
}

// A bench's readings are held up to the store's bound and its sparkline to ten minutes, however
// long it publishes.
TEST(Memory, StoreAndSparklineStayBounded)
{
    lab::Bench bench(1, "b");
    // 20,000 past the bound, so the store has to drop readings to stay within it.
    const std::size_t readings = lab::BenchStoreCapacity + 20'000;
    for (std::size_t i = 0; i < readings; ++i) {
        const std::int64_t t = Start + std::int64_t(i) * 50;
        // Times rise by 50 ms over all four inputs, 200 ms within each, so every reading is its
        // input's latest.
        ASSERT_EQ(bench.Take(int(i % 4), {t, Offset, std::uint16_t(i % 1024), 0.0f}, t).order,
                  lab::ReadingOrder::Latest);
    }
    EXPECT_LE(bench.Store().Size(), lab::BenchStoreCapacity);
    EXPECT_GT(bench.Store().Dropped(), 0u);
    // The newest reading must survive, so room is made by dropping older ones.
    EXPECT_EQ(bench.Store().LastTime(), Start + std::int64_t(readings - 1) * 50);
    for (int input = 0; input < 4; ++input)
        EXPECT_LE(bench.Input(input).spark.Points().size(), 301u);
}

} // namespace
