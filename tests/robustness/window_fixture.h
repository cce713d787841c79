#pragma once

#include "tests/robustness/meter_window.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// Each program's window against a simulated board, one test at a time: timing-sensitive, these
// run under CTest's "timing" lock.
class WindowRobustness : public testing::TestWithParam<Program>
{
  protected:
    // Generous: they only bound a hung test on a loaded machine, they never judge speed.
    static constexpr std::chrono::milliseconds WaitMs{20000};

    // A board as COM1 (use with ASSERT_NO_FATAL_FAILURE).
    void StartBoard(const QStringList &options);
    // The window, disconnected (use with ASSERT_NO_FATAL_FAILURE).
    void OpenWindow();

    bool WaitShows(std::uint16_t reading);
    // Waits for the board to print a line starting with prefix.
    bool WaitForBoardLine(const QByteArray &prefix);

    BoxRecorder recorder_;
    std::unique_ptr<EnvScope> ports_;
    std::unique_ptr<BoardsimProcess> board_;
    std::unique_ptr<MeterWindow> window_; // goes first: closes the port before the board goes
};

// Resident memory of this process in bytes.
long long ResidentBytes();

// The share of one core this process takes while its event loop runs for the given time, in
// percent.
double CpuPercentOver(std::chrono::milliseconds time);

#define FOR_BOTH_PROGRAMS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Meters, Suite, testing::Values(Program::Unimeter, Program::Quadmeter),                     \
        [](const auto &info) {                                                                     \
            return info.param == Program::Unimeter ? "Unimeter" : "Quadmeter";                     \
        })
