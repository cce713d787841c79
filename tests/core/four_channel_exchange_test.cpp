#include "core/four_channel_exchange.h"
#include "tests/core/exchange_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using ChannelReading = std::pair<int, long>; // channel, HighByte * 256 + LowByte

struct Script {
    const char *name;
    std::uint8_t channel; // Channel at the start
    const char *steps;    // see ExchangeScript
    const char *timeline; // bytes written and pauses, in order
    std::vector<ChannelReading> readings;
    std::uint8_t rxState;
    std::uint8_t nextChannel;
    std::uint8_t lowByte;
    std::uint8_t highByte;
};

// Test names carry the row name; print only that instead of raw bytes.
void PrintTo(const Script &row, std::ostream *os)
{
    *os << row.name;
}

class FourChannelFixture
{
  protected:
    FakeLine line;
    core::FourChannelExchange exchange{line,
                                       [this](std::chrono::milliseconds p) { line.Sleep(p); }};
    std::vector<ChannelReading> readings;
    // quadmeter's disconnect discards pending input and leaves the exchange where it stood.
    const ExchangeScript script{
        line, [this] { exchange.Tick(); },
        [this] {
            const core::Taken taken = exchange.Arrival();
            if (!taken.IsReading())
                return;
            // Every volts value is reading * 55 / 1024 exactly.
            readings.emplace_back(taken.input, std::lround(double{taken.volts} * 1024.0 / 55.0));
            EXPECT_EQ(taken.reading, readings.back().second);
        },
        [this] { line.pending.clear(); }};

    void Play(const std::string &steps) { script.Play(steps); }
};

class FourChannelScript : public FourChannelFixture, public ::testing::TestWithParam<Script>
{
};

} // namespace

TEST_P(FourChannelScript, Runs)
{
    const Script &s = GetParam();
    exchange.Channel = s.channel;
    Play(s.steps);
    EXPECT_EQ(line.timeline, s.timeline);
    EXPECT_EQ(readings, s.readings);
    ExpectState(exchange, s.rxState, s.lowByte, s.highByte);
    EXPECT_EQ(exchange.Channel, s.nextChannel);
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, FourChannelScript,
    ::testing::Values(
        Script{"NormalExchangeOnInput2",
               2,
               "T A:FF A:03",
               "02 ~5ms FE FF",
               {{2, 1023}},
               0,
               3,
               0xFF,
               0x03},
        Script{"Input3WrapsToInput0",
               3,
               "T A:00 A:01 T",
               "03 ~5ms FE FF 00 ~5ms FE",
               {{3, 0x0100}},
               0,
               0,
               0x00,
               0x01},
        Script{"InputsInTurn",
               0,
               "T A:01 A:00 T A:02 A:00 T A:03 A:00 T A:04 A:00 T",
               "00 ~5ms FE FF 01 ~5ms FE FF 02 ~5ms FE FF 03 ~5ms FE FF 00 ~5ms FE",
               {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
               0,
               0,
               0x04,
               0x00},
        Script{"TickWhileLowByteDueRepeatsTheSameInput",
               1,
               "T T",
               "01 ~5ms FE 01 ~5ms FE",
               {},
               0,
               1,
               0,
               0},
        Script{"TickWhileHighByteDueKeepsTheState",
               1,
               "T A:10 T",
               "01 ~5ms FE FF 01 ~5ms FE",
               {},
               1,
               1,
               0x10,
               0},
        Script{"LowByteAnswerCompletesAsHighByte",
               0,
               "T A:10 T A:20",
               "00 ~5ms FE FF 00 ~5ms FE",
               {{0, 0x2010}},
               0,
               1,
               0x10,
               0x20},
        Script{"UnaskedByteIsReadAtOnce", 0, "A:42", "FF", {}, 1, 0, 0x42, 0},
        Script{"TwoBytesInOneReadAdvanceOneStep",
               0,
               "T A:1002 A:03",
               "00 ~5ms FE FF",
               {{0, 0x0310}},
               0,
               1,
               0x10,
               0x03},
        Script{"LateReplyGoesToTheNextInput",
               0,
               "T A:10 T A:01 A:30 A:02",
               "00 ~5ms FE FF 00 ~5ms FE FF",
               {{0, 0x0110}, {1, 0x0230}},
               0,
               2,
               0x30,
               0x02},
        Script{"ReconnectResumesWhereItStood",
               2,
               "T A:10 R T A:20",
               "02 ~5ms FE FF 02 ~5ms FE",
               {{2, 0x2010}},
               0,
               3,
               0x10,
               0x20},
        Script{"ReplyBytesThatLookLikeRequestsAreData",
               0,
               "T A:00 A:01 T A:02 A:03 T A:FE A:FF",
               "00 ~5ms FE FF 01 ~5ms FE FF 02 ~5ms FE FF",
               {{0, 0x0100}, {1, 0x0302}, {2, 0xFFFE}},
               0,
               3,
               0xFE,
               0xFF},
        // A refused byte (closed, lost or full line) is a request that gets no
        // reply; a refused channel byte takes the pause and the request with it,
        // since the board would answer for the input it chose before.
        Script{
            "RefusedChannelByteSkipsPauseAndRequest", 1, "! T T", "!01 01 ~5ms FE", {}, 0, 1, 0, 0},
        Script{"RefusedNextByteStillWaitsForTheHighByte",
               0,
               "T ! A:10 A:02",
               "00 ~5ms FE !FF",
               {{0, 0x0210}},
               0,
               1,
               0x10,
               0x02},
        Script{"BytesGatheredWhileNoArrivalIsDelivered",
               0,
               "T P:11 T P:22 A:33",
               "00 ~5ms FE 00 ~5ms FE FF",
               {},
               1,
               0,
               0x11,
               0}),
    [](const auto &info) { return std::string(info.param.name); });

namespace
{
class FourChannelEdges : public FourChannelFixture, public ::testing::Test
{
};
} // namespace

TEST_F(FourChannelEdges, ExchangeGivesTheExactVolts)
{
    exchange.Channel = 2;
    Play("T A:FF");
    line.pending = FakeLine::Bytes("03");
    const core::Taken taken = exchange.Arrival();
    ASSERT_TRUE(taken.IsReading());
    EXPECT_EQ(taken.input, 2);
    EXPECT_EQ(taken.reading, 1023);
    EXPECT_EQ(taken.volts, 54.9462890625f);
}

// Told its inputs, the exchange asks for them in that order, round and round, and says of each
// byte which input it belongs to.
TEST_F(FourChannelEdges, ReadsItsListOfInputsInTurn)
{
    exchange.SetInputs({2, 0});
    EXPECT_EQ(exchange.Input(), 2);
    exchange.Tick();
    line.pending = FakeLine::Bytes("01");
    const core::Taken low = exchange.Arrival();
    EXPECT_EQ(low.what, core::Taken::What::LowByte);
    EXPECT_EQ(low.input, 2);
    Play("A:00 T A:02 A:00 T A:03 A:00");
    EXPECT_EQ(line.timeline, "02 ~5ms FE FF 00 ~5ms FE FF 02 ~5ms FE FF");
    EXPECT_EQ(readings, (std::vector<ChannelReading>{{2, 0x0001}, {0, 0x0002}, {2, 0x0003}}));
    EXPECT_EQ(exchange.Input(), 0);
}

// Brought back in step after a gap, the exchange waits for a low byte again, of the same input:
// the next byte is not taken for the high byte of the reading that was lost.
TEST_F(FourChannelEdges, ResynchroniseWaitsForTheLowByteOfTheSameInput)
{
    exchange.Channel = 2;
    Play("T A:10");
    exchange.Resynchronise();
    EXPECT_EQ(exchange.RxState, 0);
    EXPECT_EQ(exchange.Channel, 2);
    Play("T A:20 A:01");
    EXPECT_EQ(line.timeline, "02 ~5ms FE FF 02 ~5ms FE FF");
    EXPECT_EQ(readings, (std::vector<ChannelReading>{{2, 0x0120}}));
}

TEST_F(FourChannelEdges, EmptyReadTakesNothingAndKeepsTheState)
{
    for (const char *setup : {"", "A:10"}) {
        SCOPED_TRACE(setup);
        Play(setup);
        ExpectEmptyReadChangesNothing(exchange, line);
    }
}

TEST_F(FourChannelEdges, RefusedRequestComesAfterThePause)
{
    exchange.Channel = 3;
    line.passWrites = 1;
    line.refuseWrites = 1;
    exchange.Tick();
    EXPECT_EQ(line.timeline, "03 ~5ms !FE");
    EXPECT_EQ(exchange.RxState, 0);
    EXPECT_EQ(exchange.Channel, 3);
}

// Without a sleeper of its own the exchange really pauses between the two bytes.
TEST_F(FourChannelEdges, DefaultSleeperPausesBetweenChannelByteAndRequest)
{
    struct TimedLine : FakeLine {
        bool WriteChar(std::uint8_t byte) override
        {
            at.push_back(std::chrono::steady_clock::now());
            return FakeLine::WriteChar(byte);
        }
        std::vector<std::chrono::steady_clock::time_point> at;
    } plain;
    core::FourChannelExchange real(plain);
    real.Tick();
    EXPECT_EQ(plain.timeline, "00 FE");
    ASSERT_EQ(plain.at.size(), 2u);
    EXPECT_GE(plain.at[1] - plain.at[0], core::FourChannelExchange::ChannelPause);
}
