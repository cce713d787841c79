/*
 * Checks how a topic under the prefix "lab" is split into a bench name and a last level, and which
 * topics are refused. Each row of the table becomes one test, which parses the topic and compares
 * the kind, then only the fields that kind carries. A topic outside the prefix is NotOurs, while
 * one under it that breaks a rule is Bad.
 */
#include "lab/bench_input.h"
#include "lab/bench_topic.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using lab::BenchTopic;
using Kind = lab::BenchTopic::Kind;

struct TopicCase {
    const char *name;
    QByteArray topic;
    Kind kind;
    // Refused rows leave this and the input at their defaults, since the test compares neither for
    // them.
    QByteArray bench = {};
    int input = 0;
};

void PrintTo(const TopicCase &c, std::ostream *os)
{
    *os << c.name;
}

class TopicTest : public testing::TestWithParam<TopicCase>
{
};

TEST_P(TopicTest, TellsBenchAndLevelOrRefuses)
{
    const TopicCase &c = GetParam();
    const BenchTopic t = lab::ParseBenchTopic("lab", c.topic);
    EXPECT_EQ(t.kind, c.kind);
    if (c.kind == Kind::Reading || c.kind == Kind::Status) {
        EXPECT_EQ(t.bench, c.bench);
    }
    if (c.kind == Kind::Reading) {
        EXPECT_EQ(t.input, c.input);
    }
}

const QByteArray Max64(64, 'b');

// The limit of 64 counts bytes, not characters: 63 letters plus the two bytes of ñ make 65 and are
// refused. The prefix has to be followed by a slash: "lab" and "labx/b/A0" are NotOurs, "lab/" is
// Bad. The nul row gives its length, 10, because a QByteArray made from a plain C string would end
// at the zero byte. Row names become test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lab, TopicTest,
    testing::Values(
        TopicCase{"A0", "lab/bench3/A0", Kind::Reading, "bench3", 0},
        TopicCase{"A3", "lab/bench3/A3", Kind::Reading, "bench3", 3},
        TopicCase{"single", "lab/bench3/reading", Kind::Reading, "bench3", lab::SingleInput},
        TopicCase{"status", "lab/bench3/status", Kind::Status, "bench3"},
        TopicCase{"markup", "lab/<img src=x onerror=alert(1)>/A0", Kind::Reading,
                  "<img src=x onerror=alert(1)>", 0},
        TopicCase{"commaQuote", "lab/a,\"b\"/A1", Kind::Reading, "a,\"b\"", 1},
        TopicCase{"utf8", "lab/banco ñ 試験/A2", Kind::Reading, "banco ñ 試験", 2},
        TopicCase{"lineSeparator", "lab/a\xE2\x80\xA8z/A0", Kind::Reading, "a\xE2\x80\xA8z", 0},
        TopicCase{"name64", "lab/" + Max64 + "/A0", Kind::Reading, Max64, 0},
        TopicCase{"otherPrefix", "labx/b/A0", Kind::NotOurs},
        TopicCase{"prefixAlone", "lab", Kind::NotOurs},
        TopicCase{"discovery", "homeassistant/sensor/b/config", Kind::NotOurs},
        TopicCase{"shorter", "la", Kind::NotOurs}, TopicCase{"emptyUnder", "lab/", Kind::Bad},
        TopicCase{"noLevel", "lab/bench3", Kind::Bad}, TopicCase{"emptyName", "lab//A0", Kind::Bad},
        TopicCase{"emptyLevel", "lab/b/", Kind::Bad}, TopicCase{"A4", "lab/b/A4", Kind::Bad},
        TopicCase{"lowercase", "lab/b/a0", Kind::Bad}, TopicCase{"deeper", "lab/b/A0/x", Kind::Bad},
        TopicCase{"twoBenchLevels", "lab/room/b/A0", Kind::Bad},
        TopicCase{"name65", "lab/" + Max64 + "x/A0", Kind::Bad},
        TopicCase{"name65InUtf8", "lab/" + QByteArray(63, 'b') + "ñ/A0", Kind::Bad},
        TopicCase{"controlC0", "lab/a\x01z/A0", Kind::Bad},
        TopicCase{"tab", "lab/a\tz/A0", Kind::Bad},
        TopicCase{"escape", "lab/a\x1b[2Jz/A0", Kind::Bad},
        TopicCase{"delete", "lab/a\x7fz/A0", Kind::Bad},
        TopicCase{"controlC1", "lab/a\xC2\x85z/A0", Kind::Bad},
        TopicCase{"nul", QByteArray("lab/a\0z/A0", 10), Kind::Bad},
        TopicCase{"invalidByte", "lab/a\xFFz/A0", Kind::Bad},
        TopicCase{"overlongSlash", "lab/a\xC0\xAFz/A0", Kind::Bad},
        TopicCase{"cutCharacter", "lab/a\xE2\x80/A0", Kind::Bad},
        TopicCase{"surrogate", "lab/a\xED\xA0\x80z/A0", Kind::Bad}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
