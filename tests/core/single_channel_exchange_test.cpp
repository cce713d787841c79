/*
 * Plays short scripted exchanges against a fake line and checks how a two-byte reading is put
 * together. A tick writes FE to ask for the low byte, the arrival that takes it writes FF for the
 * high byte, and the next arrival completes the reading and returns to idle. The fixture sends
 * ticks, arrivals and resets from the script to one exchange and gathers what it completes. Table
 * rows cover whole sequences, while the separate tests call the exchange directly where a script
 * can't show the result.
 */
#include "core/reading.h"
#include "core/single_channel_exchange.h"
#include "tests/core/exchange_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Script {
    const char *name;
    const char *steps;          // see ExchangeScript
    // Compared as text, spaces included; a byte the line refused is still listed, with "!" in
    // front, as in "FE !FF".
    const char *timeline;       // bytes written, in order
    std::vector<long> readings; // completed readings, as HighByte * 256 + LowByte
    // 0 is idle, 1 means FE was sent and the low byte is due.
    std::uint8_t rxState;
    // Neither a tick nor a reset clears the held bytes: after "T A:10 R" the state is 0 but this
    // is still 0x10.
    std::uint8_t lowByte;
    std::uint8_t highByte;
    const char *pending = ""; // input still unread at the end (hex)
};

// Test names carry the row name; print only that instead of raw bytes.
void PrintTo(const Script &row, std::ostream *os)
{
    *os << row.name;
}

// Not derived from a gtest class, so that the parameterised and the plain tests can each add their
// own base without inheriting testing::Test twice.
class SingleChannelFixture
{
  protected:
    // Must stay declared before the exchange and the script, which are both constructed from it;
    // members are initialised in declaration order.
    FakeLine line;
    core::SingleChannelExchange exchange{line};
    std::vector<long> readings;
    // unimeter's reconnect puts the exchange back to idle; pending input stays.
    const ExchangeScript script{line, [this] { exchange.Tick(); },
                                [this] {
                                    const core::Taken taken = exchange.Arrival();
                                    if (!taken.IsReading())
                                        return;
                                    // Every volts value is reading * 55 / 1024 exactly.
                                    readings.push_back(
                                        std::lround(double{taken.volts} * 1024.0 / 55.0));
                                    // The count worked back from the volts must match the integer
                                    // field, so the two can't drift apart.
                                    EXPECT_EQ(taken.reading, readings.back());
                                    EXPECT_EQ(taken.input, core::NoInput);
                                },
                                [this] { exchange.Reset(); }};

    void Play(const std::string &steps) { script.Play(steps); }
};

class SingleChannelScript : public SingleChannelFixture, public ::testing::TestWithParam<Script>
{
};

} // namespace

TEST_P(SingleChannelScript, Runs)
{
    const Script &s = GetParam();
    Play(s.steps);
    EXPECT_EQ(line.timeline, s.timeline);
    EXPECT_EQ(readings, s.readings);
    ExpectState(exchange, s.rxState, s.lowByte, s.highByte);
    // Shows that input arriving while idle is left on the line, not read and thrown away.
    EXPECT_EQ(line.pending, FakeLine::Bytes(s.pending));
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores. To trace a row: in "T A:10 T A:20 A:01" the second tick drops 10 and asks again,
// so 20 is the low byte and 01 the high one, giving 0x0120.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, SingleChannelScript,
    ::testing::Values(
        Script{"NothingBeforeTheFirstTick", "", "", {}, 0, 0, 0},
        Script{"NormalExchange", "T A:FF A:03", "FE FF", {1023}, 0, 0xFF, 0x03},
        Script{"TickWhileIdle", "T", "FE", {}, 1, 0, 0},
        Script{"TickWhileLowByteDue", "T T", "FE FE", {}, 1, 0, 0},
        Script{"TickWhileHighByteDueAbandonsLowByte",
               "T A:10 T A:20 A:01",
               "FE FF FE FF",
               {0x0120},
               0,
               0x20,
               0x01},
        Script{"ArrivalWhileIdleIsNotRead", "A:55", "", {}, 0, 0, 0, "55"},
        Script{"StaleByteBecomesLowByte", "A:55 T A:10 A:02", "FE FF", {0x0255}, 0, 0x55, 0x02},
        Script{
            "TwoBytesInOneReadAdvanceOneStep", "T A:1002 A:03", "FE FF", {0x0310}, 0, 0x10, 0x03},
        Script{"HighByteReadDropsTheRest", "T A:10 A:0203", "FE FF", {0x0210}, 0, 0x10, 0x02},
        Script{"LateHighByteTakenAsNextLowByte",
               "T A:10 T A:02 A:20",
               "FE FF FE FF",
               {0x2002},
               0,
               0x02,
               0x20},
        Script{"ReplyBytesFEAndFFAndZeroAreData",
               "T A:FE A:FF T A:00 A:00",
               "FE FF FE FF",
               {0xFFFE, 0},
               0,
               0x00,
               0x00},
        Script{"BytesGatheredWhileNoArrivalIsDelivered",
               "T P:11 T P:22 A:33 A:04",
               "FE FE FF",
               {0x0411},
               0,
               0x11,
               0x04},
        Script{"DisconnectMidExchangeThenConnect",
               "T A:10 R R T A:20 A:01",
               "FE FF FE FF",
               {0x0120},
               0,
               0x20,
               0x01},
        Script{
            "ArrivalAfterDisconnectStaysPending", "T A:10 R A:99", "FE FF", {}, 0, 0x10, 0, "99"},
        // A refused byte (closed, lost or full line) is a request that gets no reply.
        Script{"RefusedRequestStillWaitsForALowByte", "T A:10 ! T", "FE FF !FE", {}, 1, 0x10, 0},
        Script{"RefusedNextByteStillWaitsForTheHighByte",
               "T ! A:10 A:02",
               "FE !FF",
               {0x0210},
               0,
               0x10,
               0x02},
        Script{"SecondExchangeKeepsNothingButTheBytes",
               "T A:01 A:00 T A:02 A:00",
               "FE FF FE FF",
               {1, 2},
               0,
               0x02,
               0x00}),
    [](const auto &info) { return std::string(info.param.name); });

namespace
{
class SingleChannelEdges : public SingleChannelFixture, public ::testing::Test
{
};
} // namespace

TEST_F(SingleChannelEdges, NormalExchangeGivesTheIndicatorText)
{
    Play("T A:FF");
    // Queued by hand instead of with an A step, so that the test itself receives what Arrival
    // returns.
    line.pending = FakeLine::Bytes("03");
    const core::Taken taken = exchange.Arrival();
    ASSERT_TRUE(taken.IsReading());
    EXPECT_EQ(taken.reading, 1023);
    // Counts this arrival's read only; the low byte was taken by the one before.
    EXPECT_EQ(taken.bytesRead, 1u);
    // 1023 * 55 / 1024 fits a float exactly, so plain equality holds and the text below shows
    // every decimal.
    EXPECT_EQ(taken.volts, 54.9462890625f);
    EXPECT_EQ(core::VoltsToText(taken.volts, '.'), "54.9462890625");
}

// Brought back in step after a gap, the exchange is idle: a held low byte is never used, and
// what arrives before the next tick waits for that tick's read.
TEST_F(SingleChannelEdges, ResynchroniseGoesIdle)
{
    Play("T A:10");
    exchange.Resynchronise();
    // Had the exchange still been waiting for the high byte, this would have completed 0x2010.
    Play("A:20");
    EXPECT_EQ(exchange.RxState, 0);
    EXPECT_EQ(line.pending, FakeLine::Bytes("20"));
    // Going idle writes nothing; these are the two requests sent before it.
    EXPECT_EQ(line.timeline, "FE FF");
    EXPECT_TRUE(readings.empty());
}

TEST_F(SingleChannelEdges, EmptyReadTakesNothingAndKeepsTheState)
{
    // The second pass continues from the first: "T" leaves the low byte due, then "A:10" supplies
    // it and leaves the high byte due. The order matters, and the empty read between them must not
    // disturb the state.
    for (const char *setup : {"T", "A:10"}) {
        SCOPED_TRACE(setup);
        Play(setup);
        ExpectEmptyReadChangesNothing(exchange, line);
    }
}
