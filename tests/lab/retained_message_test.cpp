// What the broker kept from before (retained messages, maybe of an earlier lesson, maybe left by
// anyone to fill the lab) against what the benches say now.
#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;
using Delivery = lab::LabState::Delivery;

QJsonArray benchesOf(const lab::LabState &state)
{
    return QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
}

QString statusOf(const lab::LabState &state, const QString &bench)
{
    for (const QJsonValue b : benchesOf(state)) {
        if (b.toObject().value("name").toString() == bench)
            return b.toObject().value("status").toString();
    }
    return {};
}

// 500 statuses, retained or live, take none of the 500 places: the first real bench is shown.
TEST(Retained, StatusesAloneNeverFillTheLab)
{
    lab::LabState state("lab", {});
    for (int i = 0; i < 500; ++i) {
        const QByteArray status = "lab/s" + QByteArray::number(i) + "/status";
        ASSERT_EQ(state.Take(status, "online", 0, Start, Delivery::Retained),
                  Outcome::StatusWithoutBench);
        ASSERT_EQ(state.Take(status, "offline", 0, Start), Outcome::StatusWithoutBench);
    }
    EXPECT_TRUE(benchesOf(state).isEmpty());
    EXPECT_EQ(state.Ignored(), lab::IgnoredCounts{});
    EXPECT_FALSE(state.TakeBatch(Start)) << "nothing to tell the pages";

    ASSERT_EQ(state.Take(topic("real", 0), payload(0, Start, 512), 0, Start), Outcome::Reading);
    EXPECT_EQ(benchesOf(state).size(), 1);
    EXPECT_EQ(statusOf(state, "real"), "online");
}

// A retained "online" says nothing of now; a retained "offline" is still the bench's last word,
// and a live word counts as ever.
TEST(Retained, AStatusSpeaksForAKnownBenchOnlyAndRetainedOnlineNever)
{
    lab::LabState state("lab", {});
    ASSERT_EQ(state.Take(topic("b", 0), payload(0, Start, 512), 0, Start), Outcome::Reading);
    ASSERT_EQ(state.Take("lab/b/status", "offline", 0, Start + 10), Outcome::Status);
    state.Tick(Start + 10);
    EXPECT_EQ(statusOf(state, "b"), "offline");
    ASSERT_EQ(state.Take("lab/b/status", "online", 0, Start + 20, Delivery::Retained),
              Outcome::Status);
    state.Tick(Start + 20);
    EXPECT_EQ(statusOf(state, "b"), "offline") << "the broker's memory woke the bench";
    ASSERT_EQ(state.Take("lab/b/status", "online", 0, Start + 30), Outcome::Status);
    state.Tick(Start + 30);
    EXPECT_EQ(statusOf(state, "b"), "online") << "its reading is still fresh";
    ASSERT_EQ(state.Take("lab/b/status", "offline", 0, Start + 40, Delivery::Retained),
              Outcome::Status);
    state.Tick(Start + 40);
    EXPECT_EQ(statusOf(state, "b"), "offline");
    // meterlab clearing a lesson's retained statuses hears its own empty messages.
    EXPECT_EQ(state.Take("lab/b/status", "", 0, Start + 50), Outcome::Cleared);
    EXPECT_EQ(state.Ignored(), lab::IgnoredCounts{});
}

// The benches never retain a reading: one the broker kept makes no bench and adds no reading.
TEST(Retained, ARetainedReadingIsNotTaken)
{
    lab::LabState state("lab", {});
    EXPECT_EQ(state.Take(topic("x", 0), payload(0, Start, 1), 0, Start, Delivery::Retained),
              Outcome::RetainedReading);
    EXPECT_TRUE(benchesOf(state).isEmpty());
    ASSERT_EQ(state.Take(topic("b", 0), payload(0, Start, 512), 0, Start), Outcome::Reading);
    EXPECT_EQ(state.Take(topic("b", 1), payload(1, Start, 9), 0, Start, Delivery::Retained),
              Outcome::RetainedReading);
    const QJsonObject batch = QJsonDocument::fromJson(*state.TakeBatch(Start)).object();
    EXPECT_EQ(batch.value("readings").toArray().size(), 1);
}

} // namespace
