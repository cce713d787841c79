#include "tests/robustness/window_fixture.h"
#include "tests/support/event_wait.h"

#include <QTemporaryDir>

#include <random>

namespace
{

using namespace std::chrono_literals;
using UnplugStorm = WindowRobustness;

constexpr int Cycles = 100;

// A student plugging and pulling a board a hundred times: connect, board gone at some point of
// the exchange, the report dismissed, the board back at the same path, one click reconnects.
// Every loss gives exactly one report that says which port went, and a board that is gone
// costs no CPU.
TEST_P(UnplugStorm, EveryLossGivesOneReportAndOneClickReconnects)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("placa"));
    const EnvScope ports("METER_PORTS", link.toLocal8Bit());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const unsigned seed = std::random_device{}();
    RecordProperty("seed", int(seed));
    std::mt19937 random(seed);
    double worstCpuPercent = 0;

    for (int cycle = 0; cycle < Cycles; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", seed " << seed);
        ASSERT_EQ(recorder_.boxes.size(), std::size_t(cycle)) << "a loss reported again later";
        const std::uint16_t reading = static_cast<std::uint16_t>(100 + cycle);
        board_ = std::make_unique<BoardsimProcess>(QStringList{
            "--link", link, "--fixed", "--reading", QStringLiteral("0=%1").arg(reading)});
        ASSERT_TRUE(board_->Started()) << board_->Errors().toStdString();
        window_->Click();
        ASSERT_TRUE(window_->Connected());
        // Gone at a random point: before the first poll, amid an exchange, between readings.
        if (random() % 2) {
            ASSERT_TRUE(WaitShows(reading));
        }
        RunEventLoopFor(std::chrono::milliseconds(random() % 120));
        board_->Kill();
        ASSERT_TRUE(WaitUntil([&] { return window_->Disconnected(); }, WaitMs));
        ASSERT_EQ(recorder_.boxes.size(), std::size_t(cycle) + 1) << "reports of one loss";
        const auto &box = recorder_.boxes.back();
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("EL PUERTO COM1 DE LA PLACA (") + link))
            << box.text.toStdString();
        EXPECT_EQ(box.icon, platform::BoxIcon::Stop);
        if (cycle % 25 == 0)
            worstCpuPercent = std::max(worstCpuPercent, CpuPercentOver(300ms));
        board_.reset();
    }

    // A late second report of any loss would have come by the time a fresh board is read.
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--link", link, "--fixed", "--reading", "0=999"}));
    window_->Click();
    ASSERT_TRUE(WaitShows(999));
    EXPECT_EQ(recorder_.boxes.size(), std::size_t(Cycles)) << "a loss reported again later";
    RecordProperty("reports", int(recorder_.boxes.size()));
    RecordProperty("worst_cpu_percent_while_gone", int(worstCpuPercent));
    // Idle takes well under 1 %; a loop on a dead device takes what it can get, which on a
    // loaded machine may be only a third of a core.
    EXPECT_LT(worstCpuPercent, 10.0);
}

FOR_BOTH_PROGRAMS(UnplugStorm);

} // namespace
