#include "lab/json_text.h"
#include "lab/lab_state.h"
#include "lab/replay_ring.h"
#include "lab_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;

QJsonObject parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return doc.object();
}

QStringList keysOf(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// A batch as the page reads it: the readings taken since the last one, each once, with the
// bench entries of what is new or changed, and the counts only when they changed.
TEST(Batch, HoldsWhatWasTakenSinceTheLastOne)
{
    lab::LabState state("lab", {});
    EXPECT_FALSE(state.TakeBatch(Start)) << "nothing taken, no batch";

    ASSERT_EQ(state.Take(topic("bench3", 2), payload(2, Start + 42, 1023), 0, Start + 50),
              Outcome::Reading);
    ASSERT_EQ(state.Take(topic("bench3", 0), payload(0, Start + 92, 512), 0, Start + 100),
              Outcome::Reading);
    const auto first = state.TakeBatch(Start + 120);
    ASSERT_TRUE(first);
    // The volts exactly as the record writes them.
    EXPECT_TRUE(first->contains("\"reading\":1023,\"volts\":54.9462890625}"));
    const QJsonObject b1 = parsed(*first);
    EXPECT_EQ(keysOf(b1), QStringList({"benches", "now", "readings", "seq"}))
        << "no counts changed: no \"ignored\"";
    EXPECT_EQ(b1.value("seq").toInteger(), 1);
    EXPECT_EQ(b1.value("now").toInteger(), Start + 120);
    const QJsonArray readings = b1.value("readings").toArray();
    ASSERT_EQ(readings.size(), 2);
    const QJsonObject r0 = readings[0].toObject();
    EXPECT_EQ(keysOf(r0), QStringList({"bench", "input", "ms", "reading", "time", "volts"}));
    EXPECT_EQ(r0.value("bench").toString(), "bench3");
    EXPECT_EQ(r0.value("input").toString(), "A2");
    EXPECT_EQ(r0.value("ms").toInteger(), Start + 42);
    EXPECT_EQ(r0.value("time").toString(), "2026-03-01T21:00:00.042-03:00");
    EXPECT_EQ(r0.value("reading").toInt(), 1023);
    EXPECT_EQ(r0.value("volts").toDouble(), 54.9462890625);
    EXPECT_EQ(readings[1].toObject().value("input").toString(), "A0");

    const QJsonArray benches = b1.value("benches").toArray();
    ASSERT_EQ(benches.size(), 1) << "the new bench, once";
    const QJsonObject bench = benches[0].toObject();
    EXPECT_EQ(keysOf(bench), QStringList({"inputs", "last", "name", "status"}));
    EXPECT_EQ(bench.value("name").toString(), "bench3");
    EXPECT_EQ(bench.value("status").toString(), "online");
    EXPECT_EQ(bench.value("inputs").toArray(), QJsonArray({"A0", "A2"}));
    const QJsonObject last = bench.value("last").toObject().value("A2").toObject();
    EXPECT_EQ(keysOf(last), QStringList({"ms", "reading", "time", "volts"}));
    EXPECT_EQ(last.value("ms").toInteger(), Start + 42);

    // A known bench's next reading on a known input: the reading only.
    state.Take(topic("bench3", 2), payload(2, Start + 142, 100), 0, Start + 150);
    const QJsonObject b2 = parsed(*state.TakeBatch(Start + 170));
    EXPECT_EQ(b2.value("seq").toInteger(), 2);
    EXPECT_EQ(b2.value("readings").toArray().size(), 1);
    EXPECT_TRUE(b2.value("benches").toArray().isEmpty());

    // A redelivery and a bad topic: no reading, but the counts.
    EXPECT_EQ(state.Take(topic("bench3", 2), payload(2, Start + 142, 100), 0, Start + 200),
              Outcome::Duplicate);
    EXPECT_EQ(state.Take("lab/bench3/A9", "x", 1, Start + 200), Outcome::BadTopic);
    const QJsonObject b3 = parsed(*state.TakeBatch(Start + 220));
    EXPECT_TRUE(b3.value("readings").toArray().isEmpty());
    EXPECT_EQ(b3.value("ignored").toObject(), QJsonObject({{"badTopics", 1},
                                                           {"badPayloads", 0},
                                                           {"oversized", 0},
                                                           {"duplicates", 1},
                                                           {"ignoredBenches", 0},
                                                           {"ahead", 0},
                                                           {"outOfOrder", 0}}));
    EXPECT_EQ(state.LastSeq(), 3u);
}

// The snapshot a page opened late gets: every bench in full, sparklines included, at the
// sequence of the last batch, so that it resumes from there.
TEST(Snapshot, EveryBenchWithItsSparkline)
{
    lab::LabState state("lab", {});
    // Ten minutes and a half of one reading a second on A1: the sparkline keeps one point per
    // 2 s slot (the slot's last) of the last ten minutes.
    for (int i = 0; i <= 630; ++i)
        state.Take(topic("b", 1), payload(1, Start + i * 1000, std::uint16_t(i)), 0,
                   Start + i * 1000);
    state.Take(topic("quiet", 2), payload(2, Start, 7), 0, Start);
    state.Tick(Start + 630'000);
    state.TakeBatch(Start + 630'000);

    const QJsonObject snap = parsed(state.SnapshotJson(Start + 630'010));
    EXPECT_EQ(keysOf(snap), QStringList({"benches", "files", "ignored", "now", "seq", "server"}));
    EXPECT_EQ(snap.value("server").toString(), state.ServerId());
    EXPECT_EQ(snap.value("seq").toInteger(), qint64(state.LastSeq()));
    EXPECT_EQ(snap.value("now").toInteger(), Start + 630'010);
    const QJsonArray benches = snap.value("benches").toArray();
    ASSERT_EQ(benches.size(), 2);
    const QJsonObject b = benches[0].toObject();
    EXPECT_EQ(keysOf(b), QStringList({"inputs", "last", "name", "spark", "status"}));
    const QJsonArray spark = b.value("spark").toObject().value("A1").toArray();
    ASSERT_EQ(spark.size(), 301);
    // The 2 s slot from 30 s holds readings 30 and 31: its last stands for it.
    EXPECT_EQ(spark.first().toArray(), point(Start + 31'000, 31));
    EXPECT_EQ(spark[1].toArray(), point(Start + 33'000, 33));
    EXPECT_EQ(spark.last().toArray(), point(Start + 630'000, 630));
    const QJsonObject quiet = benches[1].toObject();
    EXPECT_EQ(quiet.value("status").toString(), "stale");
}

TEST(Replay, SinceGivesEveryMessageAfterOrNothing)
{
    lab::ReplayRing ring(5);
    EXPECT_EQ(ring.Since(0)->size(), 0u) << "nothing sent yet, nothing missed";
    for (std::uint64_t seq = 1; seq <= 8; ++seq)
        ring.Append(seq, QByteArray::number(seq));
    const auto after5 = ring.Since(5);
    ASSERT_TRUE(after5);
    ASSERT_EQ(after5->size(), 3u);
    EXPECT_EQ((*after5)[0], std::make_pair(std::uint64_t(6), QByteArray("6")));
    EXPECT_EQ((*after5)[2].first, 8u);
    EXPECT_EQ(ring.Since(3)->size(), 5u) << "4..8 still held";
    EXPECT_FALSE(ring.Since(2)) << "3 is gone: a snapshot instead";
    EXPECT_FALSE(ring.Since(0));
    EXPECT_EQ(ring.Since(8)->size(), 0u);
    EXPECT_FALSE(ring.Since(9)) << "a number never given";
}

// The lab's ring holds the last 600 batches, each as it was sent.
TEST(Replay, LabHoldsTheLast600Batches)
{
    lab::LabState state("lab", {});
    std::vector<QByteArray> sent;
    for (int i = 0; i < 601; ++i) {
        state.Take(topic("b", 0), payload(0, Start + i * 50, 7), 0, Start + i * 50);
        sent.push_back(*state.TakeBatch(Start + i * 50));
    }
    EXPECT_EQ(state.LastSeq(), 601u);
    EXPECT_FALSE(state.Since(0));
    const auto held = state.Since(1);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 600u);
    for (std::size_t i = 0; i < held->size(); ++i) {
        EXPECT_EQ((*held)[i].first, i + 2);
        EXPECT_EQ((*held)[i].second, sent[i + 1]);
    }
    EXPECT_EQ(state.Since(600)->size(), 1u);
}

TEST(Replay, ServerIdsDifferBetweenLabs)
{
    lab::LabState a("lab", {}), b("lab", {});
    EXPECT_FALSE(a.ServerId().isEmpty());
    EXPECT_NE(a.ServerId(), b.ServerId());
    for (const QChar c : a.ServerId())
        EXPECT_TRUE(c.isDigit() || (c >= 'a' && c <= 'f')) << "hex";
}

// Any name comes back as itself from the JSON a browser parses; the separators that end a
// line of JavaScript never appear raw.
TEST(JsonText, AnyNameRoundTrips)
{
    const QByteArray names[] = {
        "bench3",
        "<img src=x onerror=alert(1)>",
        "a\"b\\c/d",
        "banco ñ 試験 🔬",
        "a\xE2\x80\xA8"
        "b\xE2\x80\xA9"
        "c",
        QByteArray("\x01\x1f\x7f\n\r\t", 6),
        QByteArray("nul\0byte", 8),
        "\xE2\x80",     // a line separator's first bytes at the end: not one
        "\xE2\x80\xA7", // U+2027, next to the separators: as is
    };
    for (const QByteArray &name : names) {
        QByteArray json = "[";
        lab::AppendJsonString(json, name);
        json.append(']');
        if (name == "\xE2\x80")
            continue; // not valid UTF-8: no promise but no crash
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        ASSERT_TRUE(doc.isArray()) << json.constData();
        EXPECT_EQ(doc.array()[0].toString().toUtf8(), name) << json.constData();
        EXPECT_FALSE(json.contains("\xE2\x80\xA8") || json.contains("\xE2\x80\xA9"));
        for (const char c : json)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "raw control character";
    }
}

} // namespace
