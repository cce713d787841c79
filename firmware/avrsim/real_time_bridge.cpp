#include "firmware/avrsim/real_time_bridge.h"

#include "firmware/avrsim/avrsim_options.h"
#include "firmware/voltmeter_board/src/line_protocol.h"
#include "posix_terminal/input_wait.h"
#include "posix_terminal/system_failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace avrsim
{

namespace
{

// One byte on the line: start bit, 8 data bits, stop bit.
constexpr std::chrono::nanoseconds LineByteTime{1'000'000'000LL * line_protocol::BitsPerByte /
                                                line_protocol::BitRate};

} // namespace

RealTimeBridge::RealTimeBridge(SimulatedChip &chip_, int lineFd_, int controlFd, std::FILE *log_)
    : chip(chip_), lineFd(lineFd_),
      control(
          controlFd, [this](const std::string &line) { HandleControlLine(line); },
          [](const std::string &problem) {
              std::fprintf(stderr, "avrsim: %s\n", problem.c_str());
          }),
      log(log_)
{
    chip.onSleep = [this](std::uint64_t cycles) { OnSleep(cycles); };
    chip.onTransmit = [this](std::uint8_t byte, std::uint64_t cycle) { OnTransmit(byte, cycle); };
}

RealTimeBridge::Clock::time_point RealTimeBridge::WallOf(std::uint64_t cycle) const
{
    const std::chrono::duration<double> seconds(double(cycle) / chip.Frequency());
    return origin + std::chrono::duration_cast<Clock::duration>(seconds);
}

std::uint64_t RealTimeBridge::CycleAt(Clock::time_point time) const
{
    if (time <= origin)
        return 0;
    return static_cast<std::uint64_t>(std::chrono::duration<double>(time - origin).count() *
                                      chip.Frequency());
}

void RealTimeBridge::Start()
{
    origin = Clock::now();
    origin -= WallOf(chip.Cycle()) - origin;
}

bool RealTimeBridge::Turn(const sigset_t *waitMask)
{
    if (!CatchUp(Clock::now()))
        return false;
    const auto now = Clock::now();
    ReleaseDueReplies(now);
    WaitUntil(NextWake(now), waitMask);
    ReleaseDueReplies(Clock::now());
    return true;
}

bool RealTimeBridge::CatchUp(Clock::time_point now)
{
    const auto lag = now - WallOf(chip.Cycle());
    if (lag > MaxLag)
        origin += lag;
    targetCycle = CycleAt(now);
    while (chip.Cycle() < targetCycle) {
        if (!toChip.empty())
            FeedReceiver();
        if (!chip.Step())
            return false;
    }
    if (!toChip.empty())
        FeedReceiver();
    return true;
}

RealTimeBridge::Clock::time_point RealTimeBridge::NextWake(Clock::time_point now) const
{
    auto wake = Clock::time_point::max();
    if (!toLine.empty())
        wake = toLine.front().first;
    if (!chip.Sleeping())
        return std::min(wake, now + Slice);
    // A sleeping chip with nothing scheduled waits for a byte; timers that tick while it
    // sleeps are taken a Slice at a time.
    if (const auto next = chip.NextEventCycle())
        wake = std::min(wake, std::max(WallOf(*next), now + Slice));
    return wake;
}

void RealTimeBridge::OnSleep(std::uint64_t cycles)
{
    // The nap lasts until an event wakes the chip, the next byte arrives, or this catch-up
    // ends, whichever comes first; simavr would nap at most 1000 cycles, or to its next event.
    // Events that wake nothing (timers counting) pass inside the nap.
    const std::uint64_t start = chip.Cycle();
    std::uint64_t end = targetCycle;
    if (const auto input = NextInputCycle())
        end = std::min(end, *input);
    end = std::max(chip.SleepThrough(std::max(end, start + 1)), start + 1);
    // The core adds `cycles + 1` when we return.
    chip.SetCycle(end - cycles - 1);
}

void RealTimeBridge::OnTransmit(std::uint8_t byte, std::uint64_t cycle)
{
    // The firmware hands the byte over at once; on a real line it has arrived one byte time
    // later, or later still behind the bytes before it.
    const auto due = std::max(WallOf(cycle), lineFreeAt) + LineByteTime;
    lineFreeAt = due;
    if (toLine.size() < MaxPendingOutput)
        toLine.emplace_back(due, byte);
    else
        Log("lost", byte, due);
}

void RealTimeBridge::ReleaseDueReplies(Clock::time_point now)
{
    while (!toLine.empty() && toLine.front().first <= now) {
        const std::uint8_t byte = toLine.front().second;
        const ssize_t written = write(lineFd, &byte, 1);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 1)
            Log("tx", byte, Clock::now());
        else if (errno == EAGAIN)
            Log("lost", byte,
                Clock::now()); // nobody reading and the buffer full: a line loses it too
        else
            throw posix_terminal::SystemFailure("cannot write to the terminal");
        toLine.pop_front();
    }
}

std::optional<std::uint64_t> RealTimeBridge::NextInputCycle() const
{
    if (toChip.empty() || !chip.CanReceive())
        return std::nullopt;
    return CycleAt(toChip.front().first);
}

void RealTimeBridge::FeedReceiver()
{
    // Each byte enters the receiver at the moment it arrived; simavr then takes a byte time to
    // receive it, and the bytes behind it queue in the receiver.
    while (!toChip.empty() && chip.CanReceive() && CycleAt(toChip.front().first) <= chip.Cycle()) {
        Log("rx", toChip.front().second, WallOf(chip.Cycle()));
        chip.Receive(toChip.front().second);
        toChip.pop_front();
    }
}

void RealTimeBridge::WaitUntil(Clock::time_point deadline, const sigset_t *waitMask)
{
    pollfd fds[2] = {};
    std::size_t count = 0;
    int lineIndex = -1;
    int controlIndex = -1;
    // A full input queue stops reading: the client's writes then wait in the terminal.
    if (toChip.size() < MaxPendingInput) {
        lineIndex = int(count);
        fds[count++] = pollfd{lineFd, POLLIN, 0};
    }
    if (control.Fd() >= 0) {
        controlIndex = int(count);
        fds[count++] = pollfd{control.Fd(), POLLIN, 0};
    }
    std::optional<std::chrono::nanoseconds> timeout;
    if (deadline != Clock::time_point::max())
        timeout = deadline - Clock::now();
    if (posix_terminal::WaitForInput(std::span(fds, count), timeout, waitMask) <= 0)
        return;
    if (lineIndex >= 0 && (fds[lineIndex].revents & (POLLIN | POLLERR | POLLHUP)))
        ReadLine();
    if (controlIndex >= 0 && fds[controlIndex].revents)
        control.Read();
}

void RealTimeBridge::ReadLine()
{
    std::uint8_t buffer[256];
    const std::size_t room = std::min(sizeof buffer, MaxPendingInput - toChip.size());
    const ssize_t got = read(lineFd, buffer, room);
    if (got < 0 && errno != EAGAIN && errno != EINTR)
        throw posix_terminal::SystemFailure("cannot read from the terminal");
    const auto arrived = Clock::now();
    for (ssize_t i = 0; i < got; ++i)
        toChip.emplace_back(arrived, buffer[i]);
}

void RealTimeBridge::HandleControlLine(const std::string &text)
{
    if (text.find_first_not_of(" \t\r") == std::string::npos)
        return;
    if (const auto setting = ParseInputVoltage(text)) {
        chip.SetInputMillivolts(setting->input, setting->millivolts);
        // From here on the converter reads the new voltage: say so, for whoever waits on it.
        std::printf("%s\n", InputSetLine(*setting).c_str());
        std::fflush(stdout);
        return;
    }
    std::fprintf(stderr, "avrsim: ignored control line (want INPUT=MILLIVOLTS): %s\n",
                 text.c_str());
}

void RealTimeBridge::Log(const char *what, std::uint8_t byte, Clock::time_point at)
{
    if (!log)
        return;
    const double ms = std::chrono::duration<double, std::milli>(at - started).count();
    std::fprintf(log, "%.3f %s %02X\n", ms, what, byte);
    std::fflush(log);
}

} // namespace avrsim
