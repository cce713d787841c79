#include "meterlog/line_sync.h"

#include <gtest/gtest.h>

namespace
{

using meterlog::LineSync;
using Phase = LineSync::Phase;
using Request = LineSync::Request;
using Quiet = LineSync::Quiet;
using namespace std::chrono_literals;

constexpr LineSync::Clock::time_point T0{std::chrono::seconds(1000)};

// In step, a request goes out whenever the board owes nothing, and never while it owes a byte
// and is still talking or has bytes waiting: a slow board is not overtaken.
TEST(LineSync, NeverOvertakesAnUnansweredRequest)
{
    LineSync sync;
    EXPECT_EQ(sync.RequestDue(false, false, T0), Request::Send);
    sync.Sent(T0);
    EXPECT_EQ(sync.RequestDue(true, false, T0 + 50ms), Request::Hold) << "a slow reply";
    EXPECT_TRUE(sync.Arrival(T0 + 60ms));
    EXPECT_EQ(sync.RequestDue(true, false, T0 + 150ms), Request::Hold) << "talking 90 ms ago";
    EXPECT_EQ(sync.RequestDue(true, true, T0 + 500ms), Request::Hold) << "its bytes unread";
    EXPECT_TRUE(sync.Completed(T0 + 510ms)) << "in step: recorded at once";
    EXPECT_EQ(sync.CurrentPhase(), Phase::InStep);
}

// A reply the line lost: once the board has been silent long enough what it owed is given up
// and asked for again. The first reading after that only tests the line; when nothing follows
// it for a while, requests and replies are in step again.
TEST(LineSync, GivesUpALostReplyAndTestsTheLine)
{
    LineSync sync;
    sync.Sent(T0);
    EXPECT_EQ(sync.RequestDue(true, false, T0 + sync.Silence() - 1ms), Request::Hold);
    EXPECT_EQ(sync.RequestDue(true, false, T0 + sync.Silence()), Request::SendAfterLoss);
    const auto asked = T0 + sync.Silence();
    sync.Sent(asked);
    EXPECT_TRUE(sync.Arrival(asked + 2ms));
    EXPECT_TRUE(sync.Arrival(asked + 4ms));
    EXPECT_FALSE(sync.Completed(asked + 4ms)) << "a test, not a record";
    EXPECT_TRUE(sync.Holding());
    EXPECT_EQ(sync.RequestDue(false, false, asked + 10ms), Request::Hold);
    EXPECT_EQ(sync.NextCheck(), asked + 4ms + sync.Silence());
    EXPECT_EQ(sync.QuietCheck(false, asked + 20ms), Quiet::Wait);
    EXPECT_EQ(sync.QuietCheck(true, sync.NextCheck()), Quiet::Wait) << "bytes waiting";
    EXPECT_EQ(sync.QuietCheck(false, sync.NextCheck()), Quiet::InStepAgain);
    EXPECT_EQ(sync.CurrentPhase(), Phase::InStep);
    EXPECT_EQ(sync.RequestDue(false, false, sync.NextCheck()), Request::Send);
    EXPECT_TRUE(sync.Completed(sync.NextCheck() + 4ms));
}

// A reply that was only late (a board stalled past the silence) went into the test reading: a
// byte nobody asked for comes after it. Every byte is drained until the line is silent, and the
// board is asked afresh, the next reading again a test.
TEST(LineSync, DrainsWhenALateReplyShowsUp)
{
    LineSync sync;
    sync.Sent(T0);
    ASSERT_EQ(sync.RequestDue(true, false, T0 + sync.Silence()), Request::SendAfterLoss);
    sync.Sent(T0 + sync.Silence());
    const auto late = T0 + 150ms;
    EXPECT_TRUE(sync.Arrival(late));
    EXPECT_TRUE(sync.Arrival(late + 1ms));
    EXPECT_FALSE(sync.Completed(late + 1ms));
    EXPECT_FALSE(sync.Arrival(late + 3ms)) << "out of step: discarded";
    EXPECT_EQ(sync.CurrentPhase(), Phase::Draining);
    EXPECT_FALSE(sync.Arrival(late + 30ms));
    EXPECT_EQ(sync.RequestDue(false, false, late + 40ms), Request::Hold);
    EXPECT_EQ(sync.NextCheck(), late + 30ms + sync.Silence());
    EXPECT_EQ(sync.QuietCheck(false, late + 100ms), Quiet::Wait);
    EXPECT_EQ(sync.QuietCheck(false, sync.NextCheck()), Quiet::ResumeAfterLoss);
    EXPECT_EQ(sync.CurrentPhase(), Phase::Probation);
    EXPECT_EQ(sync.RequestDue(false, false, sync.NextCheck()), Request::Send);
    EXPECT_FALSE(sync.Completed(sync.NextCheck() + 4ms));
}

// The silence before a reply is given up: the wait for a reply at period 0, else two periods,
// within a tenth of a second and a second.
TEST(LineSync, SilenceFollowsThePeriod)
{
    const std::pair<std::chrono::milliseconds, std::chrono::milliseconds> cases[] = {
        {0ms, 100ms}, {10ms, 100ms}, {50ms, 100ms}, {200ms, 400ms}, {3600000ms, 1000ms}};
    for (const auto &[period, silence] : cases)
        EXPECT_EQ(LineSync::SilenceFor(period), silence) << period.count();
}

} // namespace
