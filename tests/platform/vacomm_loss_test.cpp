#include "board_fixture.h"
#include "event_wait.h"
#include "process_cpu.h"
#include "test_printers.h"

#include <chrono>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using platform::EVaCommError;

using VaCommLoss = BoardFixture;

// The board vanishes (its terminal closes, as when a USB cable is pulled): the component closes
// the device at once, reports the loss exactly once, and does not spin on the dead device.
TEST_F(VaCommLoss, VanishedDeviceIsClosedAndReportedOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x2A7"}));
    comm_.Open();
    std::vector<QString> losses;
    bool activeWhenReported = true;
    comm_.OnDeviceLost = [&](const QString &reason) {
        losses.push_back(reason);
        activeWhenReported = comm_.Active();
    };
    std::string text;
    comm_.OnRxChar = [&](int) { text += comm_.ReadText(); };
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }));

    board_->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !losses.empty(); }));
    EXPECT_FALSE(activeWhenReported);
    EXPECT_FALSE(comm_.Active());
    EXPECT_FALSE(losses.front().isEmpty());

    const auto cpuBefore = ProcessCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    RunEventLoopFor(1s);
    const auto cpu = ProcessCpuTime() - cpuBefore;
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - wallBefore);
    RecordProperty("cpu_us_after_loss", int(cpu.count()));
    // Idle costs well under 1 ms here; a loop on the dead device takes all the CPU it can get,
    // which on a loaded machine may be only a third of a core, so the bound is a tenth.
    EXPECT_LT(cpu.count(), wall.count() / 10) << "busy on a dead device";

    EXPECT_EQ(losses.size(), 1u);
    EXPECT_FALSE(comm_.WriteChar(0xFE));
    EXPECT_EQ(comm_.ReadText(), "");
    EXPECT_NO_THROW(comm_.PurgeRead());
    EXPECT_NO_THROW(comm_.SetPortNum(1)); // the port counts as closed
    RunPendingEvents();
    EXPECT_EQ(losses.size(), 1u);
}

// Plugging the board back in and connecting again works.
TEST_F(VaCommLoss, ReconnectsAfterTheBoardComesBack)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    int losses = 0;
    comm_.OnDeviceLost = [&](const QString &) { ++losses; };
    board_->Kill();
    ASSERT_TRUE(WaitUntil([&] { return losses == 1; }));

    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155"}));
    comm_.Open();
    std::string text;
    comm_.OnRxChar = [&](int) { text += comm_.ReadText(); };
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text, "\x55");
    EXPECT_EQ(losses, 1);
}

// A port the user closed is not reported lost when the board goes afterwards.
TEST_F(VaCommLoss, ClosedPortIsNotReportedLost)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    int losses = 0;
    comm_.OnDeviceLost = [&](const QString &) { ++losses; };
    comm_.Close();
    board_->Kill(); // returns once the board has gone
    RunPendingEvents();
    EXPECT_EQ(losses, 0);
}

// The loss handler may show a modal box (a nested event loop): still one report only.
TEST_F(VaCommLoss, LossHandlerWithNestedLoopReportsOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    int losses = 0;
    comm_.OnDeviceLost = [&](const QString &) {
        ++losses;
        RunEventLoopFor(300ms);
    };
    board_->Kill();
    ASSERT_TRUE(WaitUntil([&] { return losses >= 1; }));
    RunPendingEvents();
    EXPECT_EQ(losses, 1);
    EXPECT_FALSE(comm_.Active());
}

// Writing to a device that has gone fails: the byte is refused (nothing thrown), the device is
// closed and its loss reported once, however many writes fail and though reading fails too.
TEST_F(VaCommLoss, FailedWriteIsRefusedAndTheLossReportedOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    std::vector<QString> losses;
    comm_.OnDeviceLost = [&](const QString &reason) { losses.push_back(reason); };
    board_->Kill(); // returns once the board has gone
    // No event runs here, so only the writes can find out.
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i)
        refused = !comm_.WriteChar(0xFE);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(comm_.WriteChar(0xFE));
    EXPECT_TRUE(losses.empty()) << "reported from inside the write";
    ASSERT_TRUE(WaitUntil([&] { return !losses.empty(); }));
    RunPendingEvents();
    EXPECT_EQ(losses.size(), 1u);
    EXPECT_FALSE(losses.front().isEmpty());
    EXPECT_FALSE(comm_.Active());
}

} // namespace
