#pragma once

#include "simulated_chip.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

namespace avrsim
{

// Runs the simulated chip in step with the wall clock and joins its UART0 to a serial line
// (the pseudo-terminal) as a real 9600 bit/s line would: each reply leaves when its stop bit
// would have, and received bytes enter the chip's receiver as fast as its timing and queue
// allow. Lines "N=MV" on the control descriptor set converter inputs while running.
//
// simavr runs code faster than real time and has no notion of the wall clock: we pace it
// whenever the chip sleeps (which the board's firmware does between bytes), sleeping in poll()
// on the line and control descriptors until the simulated time is due, so an idle board costs
// next to no CPU. A byte arriving mid-nap wakes the chip at once.
class RealTimeBridge
{
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::nanoseconds LineByteTime{1'041'667}; // 10 bits at 9600 bit/s
    // Lagging further behind the wall clock than this (a stalled host) is forgiven, not
    // caught up with a burst.
    static constexpr std::chrono::milliseconds MaxLag{50};
    // A chip that never sleeps is held back once it runs this far ahead.
    static constexpr std::chrono::milliseconds MaxLead{2};
    // Longest nap of a chip with nothing scheduled before we look at the clock again.
    static constexpr std::chrono::milliseconds IdleNap{100};
    static constexpr std::size_t MaxPendingInput = 4096;
    static constexpr std::size_t MaxPendingOutput = 4096;

    // `log`, when given, gets one line per byte on the line: "<ms> rx|tx <hex>".
    RealTimeBridge(SimulatedChip &chip, int lineFd, int controlFd, std::FILE *log = nullptr);

    // Until `stop` is set (true) or the firmware stops (false).
    bool Run(const volatile std::sig_atomic_t &stop);

  private:
    Clock::time_point WallOf(std::uint64_t cycle) const;
    std::uint64_t CyclesIn(Clock::duration duration) const;

    void OnSleep(std::uint64_t cycles);
    void OnTransmit(std::uint8_t byte, std::uint64_t cycle);

    // Waits at most until `deadline` for input, then takes what came. A past deadline polls.
    void PollUntil(Clock::time_point deadline);
    void ReleaseDueReplies(Clock::time_point now);
    void FeedReceiver();
    bool ReceiverWaiting() const { return !toChip.empty() && chip.CanReceive(); }
    void ReadLine();
    void ReadControl();
    void HandleControlLine(const std::string &text);
    void Log(const char *direction, std::uint8_t byte, Clock::time_point at);
    bool Stopping() const { return stop && *stop; }

    SimulatedChip &chip;
    int lineFd = -1;
    int controlFd = -1;
    std::FILE *log = nullptr;
    Clock::time_point started = Clock::now();
    const volatile std::sig_atomic_t *stop = nullptr;

    Clock::time_point origin{}; // wall time of cycle 0
    std::deque<std::uint8_t> toChip;
    std::deque<std::pair<Clock::time_point, std::uint8_t>> toLine;
    Clock::time_point lineFreeAt{};
    std::string controlText;
    bool controlTooLong = false;
};

} // namespace avrsim
