#include "tests/platform/board_fixture.h"
#include "tests/platform/process_cpu.h"
#include "tests/platform/test_printers.h"
#include "tests/support/event_wait.h"
#include "tests/support/port_holder.h"
#include "tests/support/pty_board.h"

#include <QTimer>

#include <cerrno>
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
    // In the program's words which port and device went, then the system's reason.
    EXPECT_EQ(losses.front(), "EL PUERTO COM1 DE LA PLACA (" + board_->Path() +
                                  ") HA DESAPARECIDO: Input/output error");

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

// A pulled USB adapter hangs its terminal up: reads come back empty rather than failed, which
// Qt words with whatever error the thread saw last. The report still names the port and the
// device, with the system's own reason.
TEST(VaCommHangUp, HungUpDeviceIsReportedOnceWithTheSystemsReason)
{
    PtyBoard board;
    const EnvScope env("METER_PORTS", board.Path().toLocal8Bit());
    platform::TVaComm comm;
    comm.SetPortNum(1);
    comm.Open();
    std::vector<QString> losses;
    comm.OnDeviceLost = [&](const QString &reason) { losses.push_back(reason); };
    if (!board.HangUp())
        GTEST_SKIP() << "hanging up a terminal takes CAP_SYS_ADMIN";
    ASSERT_TRUE(WaitUntil([&] { return !losses.empty(); }));
    EXPECT_FALSE(comm.Active());
    EXPECT_EQ(losses.front(), "EL PUERTO COM1 DE LA PLACA (" + board.Path() +
                                  ") HA DESAPARECIDO: Input/output error");
    RunEventLoopFor(300ms);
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

// Another program on the same device (a modem manager probing it) steals bytes and makes reads
// come back empty, but the device is still there: no loss, polling goes on, and once the other
// program lets go the readings are right again.
TEST_F(VaCommLoss, SecondProgramOnTheDeviceIsNoLoss)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x2A7"}));
    comm_.Open();
    int losses = 0;
    comm_.OnDeviceLost = [&](const QString &) { ++losses; };
    std::string text;
    int arrivals = 0;
    comm_.OnRxChar = [&](int) {
        text += comm_.ReadText();
        ++arrivals;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        comm_.WriteChar(0xFE);
        // What a full output queue leaves behind: Qt then words an empty read as a resource
        // error, on which it also stops reading.
        errno = EAGAIN;
    });
    poll.start(10ms);

    PortHolder holder(board_->Path(), PortHolder::Kind::Prober);
    ASSERT_TRUE(holder.Holding()) << holder.Error().toStdString();
    // Losses showed within about 1.3 s of such company: give it 3 s worth of probes.
    ASSERT_TRUE(WaitUntil([&] { return losses > 0 || (holder.Probes() >= 12 && arrivals > 0); }));
    EXPECT_EQ(losses, 0);
    EXPECT_TRUE(comm_.Active());
    EXPECT_GT(holder.BytesStolen(), 0);

    holder.Release();
    poll.stop();
    const std::size_t before = text.size();
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return text.size() > before; }));
    // Every reply that reached us is the board's, whatever the other program took.
    EXPECT_EQ(text, std::string(text.size(), '\xA7'));
    EXPECT_EQ(losses, 0);
}

} // namespace
