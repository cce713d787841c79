/*
 * Gives each test its simulated board and window, and measures what the process uses. StartBoard
 * puts the board's path into METER_PORTS and OpenWindow insists on a disconnected window. An
 * ASSERT in these helpers leaves only the helper, so the test itself has to check for a fatal
 * failure.
 */
#include "tests/robustness/window_fixture.h"

#include "tests/platform/process_cpu.h"
#include "tests/support/event_wait.h"

#include <fstream>
#include <unistd.h>

void WindowRobustness::StartBoard(const QStringList &options)
{
    board_ = std::make_unique<BoardsimProcess>(options);
    ASSERT_TRUE(board_->Started()) << board_->Errors().toStdString();
    // Without this the new scope would be built first and the old one's destructor would run after
    // it.
    ports_.reset();
    ports_ = std::make_unique<EnvScope>("METER_PORTS", board_->Path().toLocal8Bit());
}

void WindowRobustness::OpenWindow()
{
    window_ = MeterWindow::Open(GetParam());
    ASSERT_TRUE(window_);
    ASSERT_TRUE(window_->Disconnected());
}

bool WindowRobustness::WaitShows(std::uint16_t reading)
{
    return WaitUntil([&] { return window_->Shows(reading); }, WaitMs);
}

bool WindowRobustness::WaitForBoardLine(const QByteArray &prefix)
{
    return WaitUntil(
        [&] {
            // Takes every line waiting at each look. Lines before the match are used up and cannot
            // be waited for later; those after it stay.
            for (QByteArray line = board_->TakeLine(); !line.isEmpty(); line = board_->TakeLine())
                if (line.startsWith(prefix))
                    return true;
            return false;
        },
        WaitMs);
}

double CpuPercentOver(std::chrono::milliseconds time)
{
    const auto cpuBefore = ProcessCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    RunEventLoopFor(time);
    // Divides by the time really spent, as the loop may overrun: 30 ms of CPU over 300 ms gives
    // 10.
    const auto cpu = ProcessCpuTime() - cpuBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    return 100.0 * std::chrono::duration<double>(cpu).count() /
           std::chrono::duration<double>(wall).count();
}

long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    // The second field counts pages, hence the page size below. If the file cannot be read, the
    // result is 0.
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}
