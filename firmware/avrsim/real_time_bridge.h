#pragma once

#include "firmware/avrsim/simulated_chip.h"
#include "posix_terminal/command_input.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

#include <csignal>

namespace avrsim
{

// Runs the simulated chip in step with the wall clock and joins its UART0 to a serial line
// (the pseudo-terminal) as a real 9600 bit/s line would, whatever the firmware does: sleep
// between bytes, poll the port flat out, or keep timers running.
//
// The chip follows the wall clock from just behind. Each turn brings it up to the present at
// full speed, then waits for whichever comes first: a byte on the line, a reply due, the chip's
// next scheduled event (when it sleeps), or one Slice (when it runs). So:
//   - a received byte enters the chip's receiver at the simulated moment it arrived, because
//     the chip has not got there yet when the byte is read;
//   - each reply leaves when its stop bit would have: the chip writes it less than a byte time
//     after the moment it stands for, and it is held until then;
//   - a chip that sleeps with nothing scheduled costs nothing while idle, and one whose timers
//     tick while it sleeps is brought forward a Slice at a time, not woken at every tick.
class RealTimeBridge
{
  public:
    using Clock = std::chrono::steady_clock;

    // How far the chip may fall behind the wall clock while it runs before it catches up. Under
    // a byte time, so what it sends in the meantime still leaves on time.
    static constexpr std::chrono::microseconds Slice{500};
    // Lagging further behind than this (a stalled host, or a chip the host cannot simulate in
    // real time) is forgiven, not caught up with a burst.
    static constexpr std::chrono::milliseconds MaxLag{50};
    static constexpr std::size_t MaxPendingInput = 4096;
    static constexpr std::size_t MaxPendingOutput = 4096;

    // `log`, when given, gets one line per byte: "<ms> rx <hex>" as it enters the chip, "<ms> tx
    // <hex>" as it reaches the terminal, "<ms> lost <hex>" when the terminal refused it (nobody
    // reading and its buffer full).
    RealTimeBridge(SimulatedChip &chip, int lineFd, int controlFd, std::FILE *log = nullptr);

    // Until `stop` says so (true) or the firmware stops (false). Throws std::system_error when
    // the line or the wait fails.
    template <typename StopRequested> bool Run(StopRequested stop, const sigset_t *waitMask)
    {
        Start();
        while (!stop()) {
            if (!Turn(waitMask))
                return false;
        }
        return true;
    }

  private:
    void Start();
    bool Turn(const sigset_t *waitMask);
    bool CatchUp(Clock::time_point now);
    Clock::time_point NextWake(Clock::time_point now) const;

    Clock::time_point WallOf(std::uint64_t cycle) const;
    std::uint64_t CycleAt(Clock::time_point time) const;

    void OnSleep(std::uint64_t cycles);
    void OnTransmit(std::uint8_t byte, std::uint64_t cycle);

    void WaitUntil(Clock::time_point deadline, const sigset_t *waitMask);
    void ReleaseDueReplies(Clock::time_point now);
    void FeedReceiver();
    std::optional<std::uint64_t> NextInputCycle() const;
    void ReadLine();
    void HandleControlLine(const std::string &text);
    void Log(const char *what, std::uint8_t byte, Clock::time_point at);

    SimulatedChip &chip;
    int lineFd = -1;
    posix_terminal::CommandInput control;
    std::FILE *log = nullptr;
    Clock::time_point started = Clock::now();

    Clock::time_point origin{};    // wall time of cycle 0
    std::uint64_t targetCycle = 0; // where the current catch-up ends
    std::deque<std::pair<Clock::time_point, std::uint8_t>> toChip; // arrival time, byte
    std::deque<std::pair<Clock::time_point, std::uint8_t>> toLine; // due time, byte
    Clock::time_point lineFreeAt{};
};

} // namespace avrsim
