#include "core/four_channel_exchange.h"
#include "core/lost_replies.h"
#include "core/reply_pairing.h"
#include "core/single_channel_exchange.h"
#include "tests/core/exchange_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using core::ReplyPairing;
using Kind = ReplyPairing::Kind;

// One exchange after another, each byte the sole answer: every reading trusted.
TEST(ReplyPairing, TrustsEachSoleAnswer)
{
    ReplyPairing pairing;
    for (int i = 0; i < 3; ++i) {
        pairing.Sent({Kind::Low, 2});
        EXPECT_TRUE(pairing.Took(1, {Kind::Low, 2}));
        pairing.Sent({Kind::High, 2});
        EXPECT_TRUE(pairing.Took(1, {Kind::High, 2}));
        EXPECT_FALSE(pairing.Owed());
    }
}

// A request sent before the last was answered, two bytes in one read, a reply for another
// input: each leaves the byte untrusted. Once what was owed is given up, the next answer is
// trusted again.
TEST(ReplyPairing, DistrustsAmbiguousAnswers)
{
    ReplyPairing overtaken;
    overtaken.Sent({Kind::Low, 0});
    overtaken.Sent({Kind::Low, 0});
    EXPECT_FALSE(overtaken.Took(1, {Kind::Low, 0}));
    EXPECT_TRUE(overtaken.Owed());
    overtaken.Clear();
    overtaken.Sent({Kind::Low, 0});
    EXPECT_TRUE(overtaken.Took(1, {Kind::Low, 0}));

    ReplyPairing together;
    together.Sent({Kind::Low, 1});
    EXPECT_FALSE(together.Took(2, {Kind::Low, 1}));

    ReplyPairing otherInput;
    otherInput.Sent({Kind::Low, 1});
    EXPECT_FALSE(otherInput.Took(1, {Kind::Low, 3}));
}

// The exchanges' own scripts of late and doubled replies, each byte the board's answer to one
// request in the order sent, played with the pairing between the exchange and the display: of
// what the exchange completes, only readings of the board's own are trusted, and a clean
// exchange after the trouble is trusted again.
struct PairedScript {
    const char *name;
    bool fourChannels;
    const char *steps; // see ExchangeScript; R closes and opens the port again
    std::vector<std::pair<int, long>> completed; // input, reading, as the exchange completes
    std::vector<std::pair<int, long>> trusted;
};

void PrintTo(const PairedScript &row, std::ostream *os)
{
    *os << row.name;
}

class PairedExchange : public ::testing::TestWithParam<PairedScript>
{
  protected:
    FakeLine line;
    core::SingleChannelExchange single{line};
    core::FourChannelExchange four{line, [this](std::chrono::milliseconds p) { line.Sleep(p); }};
    ReplyPairing pairing;
};

TEST_P(PairedExchange, TrustsOnlyTheBoardsOwnReadings)
{
    const PairedScript &s = GetParam();
    core::Exchange &exchange = s.fourChannels ? static_cast<core::Exchange &>(four) : single;
    std::vector<std::pair<int, long>> completed;
    std::vector<std::pair<int, long>> trusted;
    const ExchangeScript script{line,
                                [&] {
                                    exchange.Tick();
                                    pairing.Ticked(exchange);
                                },
                                [&] {
                                    const core::Taken taken = exchange.Arrival();
                                    const bool own = pairing.Trusted(taken);
                                    if (!taken.IsReading())
                                        return;
                                    completed.emplace_back(taken.input, taken.reading);
                                    if (own)
                                        trusted.emplace_back(taken.input, taken.reading);
                                },
                                [&] {
                                    line.pending.clear();
                                    exchange.ConnectionChanged();
                                    pairing.Clear();
                                }};
    script.Play(s.steps);
    EXPECT_EQ(completed, s.completed);
    EXPECT_EQ(trusted, s.trusted);
}

constexpr int None = core::NoInput;

INSTANTIATE_TEST_SUITE_P(
    LateReplies, PairedExchange,
    ::testing::Values(PairedScript{"FourInTurn",
                                   true,
                                   "T A:FF A:03 T A:01 A:00",
                                   {{0, 1023}, {1, 1}},
                                   {{0, 1023}, {1, 1}}},
                      // Two requests out before the first reply is read: the second low byte
                      // completes input 0 as its high byte (two low bytes, 0x2020), and the high
                      // byte that answers the 0xFF becomes input 1's low byte.
                      PairedScript{"TwoLowBytesMakeAReading",
                                   true,
                                   "T T A:20 A:20 A:01 A:01 T A:30 A:02",
                                   {{0, 0x2020}, {1, 0x0101}, {2, 0x0230}},
                                   {{2, 0x0230}}},
                      // A late low byte and its high byte go under the next input's name.
                      PairedScript{"LateReplyGoesToTheNextInput",
                                   true,
                                   "T A:10 T A:01 A:30 A:02 T A:40 A:03",
                                   {{0, 0x0110}, {1, 0x0230}, {2, 0x0340}},
                                   {{2, 0x0340}}},
                      PairedScript{"TwoRepliesInOneRead",
                                   true,
                                   "T P:10 T A:11 A:01 T A:20 A:02",
                                   {{0, 0x0110}, {1, 0x0220}},
                                   {{1, 0x0220}}},
                      // The resumed exchange completes with the first byte of the new connection.
                      PairedScript{"ReconnectResumesWhereItStood",
                                   true,
                                   "T A:10 R T A:20 T A:30 A:03",
                                   {{0, 0x2010}, {1, 0x0330}},
                                   {{1, 0x0330}}},
                      PairedScript{"SingleChannel",
                                   false,
                                   "T A:FF A:03 T A:10 A:02",
                                   {{None, 1023}, {None, 0x0210}},
                                   {{None, 1023}, {None, 0x0210}}},
                      // The high byte's late answer becomes the next low byte; the one after waits
                      // unread while idle and goes with the next read.
                      PairedScript{"SingleChannelLateHighByte",
                                   false,
                                   "T A:10 T A:02 A:20 A:03 T A:30 A:04 T A:50 A:05",
                                   {{None, 0x2002}, {None, 0x0403}, {None, 0x0550}},
                                   {{None, 0x0550}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A reply given up on a guess may only have been late: the next reading is not trusted, the
// one after is.
TEST(ReplyPairing, ReadingAfterGivingUpIsNotTrusted)
{
    FakeLine line;
    core::SingleChannelExchange exchange{line};
    ReplyPairing pairing;
    std::vector<bool> trusted;
    const ExchangeScript script{line,
                                [&] {
                                    exchange.Tick();
                                    pairing.Ticked(exchange);
                                },
                                [&] {
                                    const core::Taken taken = exchange.Arrival();
                                    const bool own = pairing.Trusted(taken);
                                    if (taken.IsReading())
                                        trusted.push_back(own);
                                },
                                [&] {}};
    script.Play("T");
    pairing.GiveUp();
    script.Play("T A:10 A:01 T A:11 A:01");
    EXPECT_EQ(trusted, (std::vector<bool>{false, true}));
}

// What the board owes is given up only at the third tick in a row that finds it owed with
// nothing unread and half a period gone since the last request.
TEST(LostReplies, GivesUpAtTheThirdQuietTickInARow)
{
    using namespace std::chrono_literals;
    using Clock = core::LostReplies::Clock;
    struct Tick {
        bool owed;
        bool waiting;
        std::chrono::milliseconds sinceRequest;
    };
    struct Case {
        const char *name;
        std::vector<Tick> ticks;
        bool lost; // at the last tick
    };
    const Tick quiet{true, false, 45ms};
    for (const Case &c : std::vector<Case>{
             {"ThreeQuietTicks", {quiet, quiet, quiet}, true},
             {"TwoAreNotEnough", {quiet, quiet}, false},
             {"NothingOwed", {quiet, quiet, {false, false, 45ms}}, false},
             {"RepliesWaitUnread", {quiet, quiet, {true, true, 45ms}}, false},
             {"RequestTooRecent", {quiet, quiet, {true, false, 20ms}}, false},
             {"CountStartsAgain", {quiet, quiet, {true, true, 45ms}, quiet, quiet}, false},
             {"AndAgainAfterGivingUp", {quiet, quiet, quiet, quiet, quiet}, false},
         }) {
        core::LostReplies lost(50ms);
        Clock::time_point now{};
        bool last = false;
        for (const Tick &t : c.ticks) {
            now += 50ms;
            lost.Sent(now - t.sinceRequest);
            last = lost.Lost(t.owed, t.waiting, now);
        }
        EXPECT_EQ(last, c.lost) << c.name;
    }
}

} // namespace
