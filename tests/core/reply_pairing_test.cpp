#include "meterlog/reply_pairing.h"

#include <gtest/gtest.h>

namespace
{

using meterlog::ReplyPairing;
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

} // namespace
