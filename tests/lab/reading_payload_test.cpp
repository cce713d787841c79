/*
 * Checks which payloads are taken as a reading for the input their topic names, and what is read
 * out of them. Rows are built by the fixture's payload, which writes the line through
 * core::RecordLine, or by hand, mostly with line, to vary one thing at a time. The accepted rows
 * all hold the moment T, so the test compares time and offset with constants. The status words are
 * checked apart.
 */
#include "lab/bench_input.h"
#include "lab/reading_payload.h"
#include "lab_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

using namespace labtest;

constexpr std::int64_t T = Start + 9042; // 2026-03-01T21:00:09.042-03:00
// The same moment as T, written at the fixture's offset of -180 minutes; the two have to change
// together.
const char Time[] = "\"time\":\"2026-03-01T21:00:09.042-03:00\"";

struct PayloadCase {
    const char *name;
    QByteArray payload;
    int input; // the topic's
    bool valid;
    std::uint16_t reading = 0;
};

void PrintTo(const PayloadCase &c, std::ostream *os)
{
    *os << c.name;
}

class PayloadTest : public testing::TestWithParam<PayloadCase>
{
};

TEST_P(PayloadTest, TakesOnlyTheMetersLineForTheTopicsInput)
{
    const PayloadCase &c = GetParam();
    const auto r = lab::ParseReadingPayload(c.payload, c.input);
    // A mismatch ends the test here, so past this line an empty r is an expected refusal and must
    // not be dereferenced.
    ASSERT_EQ(r.has_value(), c.valid) << c.payload.constData();
    if (!r)
        return;
    EXPECT_EQ(r->utcMilliseconds, T);
    EXPECT_EQ(r->utcOffsetMinutes, -180);
    EXPECT_EQ(r->reading, c.reading);
    EXPECT_EQ(r->volts, voltsOf(c.reading));
}

QByteArray line(const char *input, const char *reading, const char *volts)
{
    // The values go in as raw JSON, so a text value must bring its own quotes; that is how a row
    // sends 512 as text or the input as a number.
    return QByteArray("{") + Time + ",\"input\":" + input + ",\"reading\":" + reading +
           ",\"volts\":" + volts + "}";
}

// Volts must match reading * 55 / 1024: 1023 gives 54.9462890625, so 54.95 is refused. The rows
// for 65536 and -1 carry the volts that fit them, 3520 and -0.0537109375, which leaves the 16-bit
// range as the rule they break. Key order and blanks are free, but an extra or missing key is
// refused. The cutShort row loses its closing brace, since payload has already dropped the
// newline, and binary gives its length because it starts with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Lab, PayloadTest,
    testing::Values(
        PayloadCase{"asPublished", payload(2, T, 1023), 2, true, 1023},
        PayloadCase{"singleAsPublished", payload(-1, T, 512), lab::SingleInput, true, 512},
        PayloadCase{"zero", line("\"A0\"", "0", "0"), 0, true, 0},
        PayloadCase{"highest", line("\"A0\"", "65535", "3519.9462890625"), 0, true, 65535},
        PayloadCase{"blanksAndOrder",
                    QByteArray(" { \"volts\" : 27.5 , \"reading\":512, ") + Time +
                        ", \"input\":\"A1\" } ",
                    1, true, 512},
        PayloadCase{"wrongInput", payload(1, T, 1023), 2, false},
        PayloadCase{"nullOnA0", payload(-1, T, 1023), 0, false},
        PayloadCase{"inputOnReading", payload(0, T, 1023), lab::SingleInput, false},
        PayloadCase{"inputNumber", line("0", "512", "27.5"), 0, false},
        PayloadCase{"voltsRounded", line("\"A0\"", "1023", "54.95"), 0, false},
        PayloadCase{"voltsOfAnother", line("\"A0\"", "1023", "27.5"), 0, false},
        PayloadCase{"voltsAsText", line("\"A0\"", "512", "\"27.5\""), 0, false},
        PayloadCase{"readingTooHigh", line("\"A0\"", "65536", "3520"), 0, false},
        PayloadCase{"readingNegative", line("\"A0\"", "-1", "-0.0537109375"), 0, false},
        PayloadCase{"readingFraction", line("\"A0\"", "512.5", "27.5"), 0, false},
        PayloadCase{"readingAsText", line("\"A0\"", "\"512\"", "27.5"), 0, false},
        PayloadCase{"noOffset",
                    "{\"time\":\"2026-03-01T21:00:09.042\",\"input\":\"A0\",\"reading\":512,"
                    "\"volts\":27.5}",
                    0, false},
        PayloadCase{"timeOfDayOnly",
                    "{\"time\":\"21:00:09.042-03:00\",\"input\":\"A0\",\"reading\":512,"
                    "\"volts\":27.5}",
                    0, false},
        PayloadCase{"timeNumber",
                    "{\"time\":1772409609042,\"input\":\"A0\",\"reading\":512,\"volts\":27.5}", 0,
                    false},
        PayloadCase{"extraKey",
                    QByteArray("{") + Time +
                        ",\"input\":\"A0\",\"reading\":512,\"volts\":27.5,\"x\":1}",
                    0, false},
        PayloadCase{"missingVolts", QByteArray("{") + Time + ",\"input\":\"A0\",\"reading\":512}",
                    0, false},
        PayloadCase{"cutShort", payload(0, T, 512).chopped(1), 0, false},
        PayloadCase{"array", "[1,2,3]", 0, false}, PayloadCase{"empty", "", 0, false},
        PayloadCase{"binary", QByteArray("\x00\xff{", 3), 0, false},
        PayloadCase{"statusWord", "online", 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The match is exact: a capital letter, a trailing newline or JSON around the word is enough to
// refuse it.
TEST(StatusPayload, OnlyTheTwoWords)
{
    EXPECT_EQ(lab::ParseStatusPayload("online"), true);
    EXPECT_EQ(lab::ParseStatusPayload("offline"), false);
    for (const QByteArray &bad : {QByteArray(""), QByteArray("Online"), QByteArray("online\n"),
                                  QByteArray("1"), QByteArray("{\"status\":\"online\"}")})
        EXPECT_FALSE(lab::ParseStatusPayload(bad)) << bad.constData();
}

} // namespace
