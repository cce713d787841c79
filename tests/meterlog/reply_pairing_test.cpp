#include "meterlog/reply_pairing.h"

#include <gtest/gtest.h>

namespace
{

using meterlog::ReplyPairing;
using Kind = ReplyPairing::Kind;
using namespace std::chrono_literals;

constexpr ReplyPairing::Clock::time_point T0{};

// One exchange after another, each byte the sole answer: every reading trusted.
TEST(ReplyPairing, TrustsEachSoleAnswer)
{
    ReplyPairing pairing;
    for (int i = 0; i < 3; ++i) {
        const auto t = T0 + i * 10ms;
        pairing.Sent({Kind::Low, 2}, t);
        EXPECT_TRUE(pairing.Took(1, {Kind::Low, 2}, t + 2ms));
        pairing.Sent({Kind::High, 2}, t + 2ms);
        EXPECT_TRUE(pairing.Took(1, {Kind::High, 2}, t + 4ms));
    }
}

// A request sent before the last was answered, two bytes in one read, a reply for another
// input: each leaves the byte untrusted.
TEST(ReplyPairing, DistrustsAmbiguousAnswers)
{
    {
        ReplyPairing overtaken;
        overtaken.Sent({Kind::Low, 0}, T0);
        overtaken.Sent({Kind::Low, 0}, T0 + 20ms);
        EXPECT_FALSE(overtaken.Took(1, {Kind::Low, 0}, T0 + 30ms));
    }
    {
        ReplyPairing together;
        together.Sent({Kind::Low, 1}, T0);
        EXPECT_FALSE(together.Took(2, {Kind::Low, 1}, T0 + 2ms));
    }
    {
        ReplyPairing otherInput;
        otherInput.Sent({Kind::Low, 1}, T0);
        EXPECT_FALSE(otherInput.Took(1, {Kind::Low, 3}, T0 + 2ms));
    }
}

// A reply the line lost. Counted against the next request, it would shift every later byte
// onto the request before its own, and no reading would be trusted again: once the board has
// been silent for a while, what it still owes is forgotten. A reply that is only late, with
// the board still talking, stays owed.
TEST(ReplyPairing, ForgetsALostReplyAfterSilence)
{
    const auto silence = ReplyPairing::LostAfterSilence;
    ReplyPairing pairing;
    pairing.Sent({Kind::Low, 1}, T0); // never answered
    const auto retry = T0 + silence;
    pairing.Sent({Kind::Low, 1}, retry);
    EXPECT_TRUE(pairing.Took(1, {Kind::Low, 1}, retry + 2ms));
    pairing.Sent({Kind::High, 1}, retry + 2ms);
    EXPECT_TRUE(pairing.Took(1, {Kind::High, 1}, retry + 4ms));
    // The same after a low byte whose high byte never came.
    const auto next = retry + 10ms;
    pairing.Sent({Kind::Low, 1}, next);
    EXPECT_TRUE(pairing.Took(1, {Kind::Low, 1}, next + 2ms));
    pairing.Sent({Kind::High, 1}, next + 2ms); // never answered
    const auto again = next + 2ms + silence;
    pairing.Sent({Kind::Low, 1}, again);
    EXPECT_TRUE(pairing.Took(1, {Kind::Low, 1}, again + 2ms));

    ReplyPairing late;
    late.Sent({Kind::Low, 1}, T0);
    late.Sent({Kind::Low, 1}, T0 + silence - 1ms); // before the silence was long enough
    EXPECT_FALSE(late.Took(1, {Kind::Low, 1}, T0 + silence + 5ms));
}

} // namespace
