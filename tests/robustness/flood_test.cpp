#include "tests/robustness/window_fixture.h"
#include "tests/support/event_wait.h"

#include "window/meter_form.h"

#include <QElapsedTimer>

namespace
{

using Flood = WindowRobustness;

// A megabyte of noise while connected, as fast as the terminal takes it: memory stays flat, and
// once the noise stops the readings are right again.
TEST_P(Flood, MemoryStaysFlatAndReadingsComeBackRight)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=300", "--fixed"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    window_->Click();
    ASSERT_TRUE(window_->Connected());
    ASSERT_TRUE(WaitShows(300));
    board_->Command("0=301"); // a few more readings, so that what is allocated once is
    ASSERT_TRUE(WaitShows(301));
    const long long before = ResidentBytes();

    QElapsedTimer flooding;
    flooding.start();
    board_->Command("flood 1048576");
    ASSERT_TRUE(WaitForBoardLine("flooded 1048576"));
    RecordProperty("flood_ms", int(flooding.elapsed()));
    board_->Command("0=777");
    ASSERT_TRUE(WaitShows(777));
    board_->Command("0=778");
    ASSERT_TRUE(WaitShows(778));
    const long long growth = ResidentBytes() - before;
    RecordProperty("flood_rss_growth_kb", int(growth / 1024));
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer holds freed memory back: its figure is its own
    EXPECT_LT(growth, 4 << 20) << "resident memory grew by " << growth / 1024 << " kB";
#endif
    EXPECT_TRUE(window_->Connected());
    EXPECT_TRUE(recorder_.boxes.empty());
}

// The user clicks while the noise pours in: the click waits behind the flood in the event loop
// like any other, and the window is disconnected within a second.
TEST_P(Flood, DisconnectDuringTheFloodTakesEffectWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=300", "--fixed"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    window_->Click();
    ASSERT_TRUE(WaitShows(300));
    // The noise reaches the exchange: what it completes is none of the board's readings.
    auto *form = qobject_cast<platform::TMeterForm *>(&window_->Widget());
    ASSERT_TRUE(form);
    bool noiseTaken = false;
    QObject::connect(form, &platform::TMeterForm::ReadingDropped, [&] { noiseTaken = true; });
    board_->Command("flood 1000000000");
    ASSERT_TRUE(WaitForBoardLine("flooding"));
    ASSERT_TRUE(WaitUntil([&] { return noiseTaken; }, WaitMs)) << "no noise taken";

    QElapsedTimer clock;
    clock.start();
    window_->PostClick();
    ASSERT_TRUE(WaitUntil([&] { return window_->Disconnected(); }, WaitMs));
    const qint64 ms = clock.elapsed();
    board_->Command("flood 0");
    RecordProperty("disconnect_during_flood_ms", int(ms));
    EXPECT_LT(ms, 1000);
    EXPECT_TRUE(recorder_.boxes.empty());
}

// Noise already waiting in the terminal (and still coming) when the user connects: right
// readings within two seconds of the board behaving again.
TEST_P(Flood, GarbageWaitingBeforeTheConnectIsOverWithinTwoSeconds)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=500", "--fixed"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    board_->Command("flood 65536");
    ASSERT_TRUE(WaitForBoardLine("flooding"));
    window_->Click();
    ASSERT_TRUE(window_->Connected());
    ASSERT_TRUE(WaitForBoardLine("flooded"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitShows(500));
    RecordProperty("right_after_garbage_ms", int(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 2000);
    board_->Command("0=501");
    EXPECT_TRUE(WaitShows(501));
    EXPECT_TRUE(recorder_.boxes.empty());
}

FOR_BOTH_PROGRAMS(Flood);

} // namespace
