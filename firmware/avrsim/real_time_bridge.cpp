#include "real_time_bridge.h"

#include "avrsim_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace avrsim
{

namespace
{

constexpr unsigned StepsBetweenChecks = 4096;
constexpr std::size_t MaxControlLine = 256;

timespec ToTimespec(std::chrono::nanoseconds duration)
{
    if (duration.count() < 0)
        duration = std::chrono::nanoseconds::zero();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>((duration - seconds).count())};
}

} // namespace

RealTimeBridge::RealTimeBridge(SimulatedChip &chip_, int lineFd_, int controlFd_, std::FILE *log_)
    : chip(chip_), lineFd(lineFd_), controlFd(controlFd_), log(log_)
{
    chip.onSleep = [this](std::uint64_t cycles) { OnSleep(cycles); };
    chip.onTransmit = [this](std::uint8_t byte, std::uint64_t cycle) { OnTransmit(byte, cycle); };
}

RealTimeBridge::Clock::time_point RealTimeBridge::WallOf(std::uint64_t cycle) const
{
    const std::chrono::duration<double> seconds(double(cycle) / chip.Frequency());
    return origin + std::chrono::duration_cast<Clock::duration>(seconds);
}

std::uint64_t RealTimeBridge::CyclesIn(Clock::duration duration) const
{
    if (duration.count() <= 0)
        return 0;
    return static_cast<std::uint64_t>(std::chrono::duration<double>(duration).count() *
                                      chip.Frequency());
}

bool RealTimeBridge::Run(const volatile std::sig_atomic_t &stopFlag)
{
    stop = &stopFlag;
    origin = Clock::now() - (WallOf(chip.Cycle()) - WallOf(0));
    unsigned steps = 0;
    while (!Stopping()) {
        if (!chip.Step())
            return false;
        if (!toChip.empty())
            FeedReceiver();
        if (++steps % StepsBetweenChecks != 0)
            continue;
        // Only a chip that stays awake gets here often; keep the line moving and the
        // simulated time near the wall clock.
        PollUntil(Clock::time_point::min());
        const auto now = Clock::now();
        const auto simulated = WallOf(chip.Cycle());
        if (simulated > now + MaxLead) {
            while (!Stopping() && Clock::now() < simulated)
                PollUntil(simulated);
        } else if (now - simulated > MaxLag) {
            origin += now - simulated;
        }
    }
    return true;
}

void RealTimeBridge::OnSleep(std::uint64_t cycles)
{
    // simavr offers naps of at most 1000 cycles (62.5 us) when nothing is scheduled; waking
    // that often would cost a tenth of a core. So the nap lasts until the chip's next
    // scheduled event, or, with none, until a byte comes for it; then the cycle counter is set
    // to where the wall clock says the nap ended.
    const std::uint64_t start = chip.Cycle();
    const std::optional<std::uint64_t> nextEvent = chip.NextEventCycle();
    const auto wake = nextEvent ? WallOf(*nextEvent) : Clock::now() + IdleNap;
    auto now = Clock::now();
    for (;;) {
        ReleaseDueReplies(now);
        if (Stopping() || ReceiverWaiting() || now >= wake)
            break;
        auto deadline = wake;
        if (!toLine.empty())
            deadline = std::min(deadline, toLine.front().first);
        PollUntil(deadline);
        now = Clock::now();
    }

    std::uint64_t end = start + CyclesIn(now - WallOf(start));
    if (nextEvent && end > *nextEvent) {
        if (now - WallOf(*nextEvent) > MaxLag)
            origin += now - WallOf(*nextEvent);
        end = *nextEvent;
    }
    end = std::max(end, start);
    // The core adds `cycles + 1` when we return.
    chip.SetCycle(end - cycles - 1);
}

void RealTimeBridge::OnTransmit(std::uint8_t byte, std::uint64_t cycle)
{
    // The firmware hands the byte over at once; on a real line it has arrived one byte time
    // later, or later still behind the bytes before it.
    const auto due = std::max(WallOf(cycle), lineFreeAt) + LineByteTime;
    lineFreeAt = due;
    Log("tx", byte, due);
    if (toLine.size() < MaxPendingOutput)
        toLine.emplace_back(due, byte);
}

void RealTimeBridge::ReleaseDueReplies(Clock::time_point now)
{
    while (!toLine.empty() && toLine.front().first <= now) {
        const std::uint8_t byte = toLine.front().second;
        toLine.pop_front();
        // Nobody reading and the terminal's buffer full: the byte is lost, as on a real line.
        [[maybe_unused]] const ssize_t written = write(lineFd, &byte, 1);
    }
}

void RealTimeBridge::FeedReceiver()
{
    while (!toChip.empty() && chip.CanReceive()) {
        Log("rx", toChip.front(), Clock::now());
        chip.Receive(toChip.front());
        toChip.pop_front();
    }
}

void RealTimeBridge::PollUntil(Clock::time_point deadline)
{
    pollfd fds[2] = {};
    nfds_t count = 0;
    int lineIndex = -1;
    int controlIndex = -1;
    // A full input queue stops reading: the client's writes then wait in the terminal.
    if (toChip.size() < MaxPendingInput) {
        lineIndex = int(count);
        fds[count++] = pollfd{lineFd, POLLIN, 0};
    }
    if (controlFd >= 0) {
        controlIndex = int(count);
        fds[count++] = pollfd{controlFd, POLLIN, 0};
    }
    const auto now = Clock::now();
    const timespec timeout = ToTimespec(deadline > now ? deadline - now : Clock::duration::zero());
    if (ppoll(fds, count, &timeout, nullptr) <= 0)
        return; // timeout, or a signal (the caller looks at the stop flag)
    if (lineIndex >= 0 && (fds[lineIndex].revents & (POLLIN | POLLERR | POLLHUP)))
        ReadLine();
    if (controlIndex >= 0 && fds[controlIndex].revents)
        ReadControl();
}

void RealTimeBridge::ReadLine()
{
    std::uint8_t buffer[256];
    const std::size_t room = std::min(sizeof buffer, MaxPendingInput - toChip.size());
    const ssize_t got = read(lineFd, buffer, room);
    if (got > 0)
        toChip.insert(toChip.end(), buffer, buffer + got);
}

void RealTimeBridge::ReadControl()
{
    char buffer[256];
    const ssize_t got = read(controlFd, buffer, sizeof buffer);
    if (got <= 0) {
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            controlFd = -1; // end of input: keep running with the inputs as they are
        return;
    }
    for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
            if (controlTooLong)
                std::fprintf(stderr, "avrsim: ignored overlong control line\n");
            else
                HandleControlLine(controlText);
            controlText.clear();
            controlTooLong = false;
        } else if (controlText.size() < MaxControlLine) {
            controlText += buffer[i];
        } else {
            controlTooLong = true;
        }
    }
}

void RealTimeBridge::HandleControlLine(const std::string &text)
{
    if (text.find_first_not_of(" \t\r") == std::string::npos)
        return;
    if (const auto setting = ParseInputVoltage(text)) {
        chip.SetInputMillivolts(setting->input, setting->millivolts);
        return;
    }
    std::fprintf(stderr, "avrsim: ignored control line (want INPUT=MILLIVOLTS): %s\n",
                 text.c_str());
}

void RealTimeBridge::Log(const char *direction, std::uint8_t byte, Clock::time_point at)
{
    if (!log)
        return;
    const double ms = std::chrono::duration<double, std::milli>(at - started).count();
    std::fprintf(log, "%.3f %s %02X\n", ms, direction, byte);
    std::fflush(log);
}

} // namespace avrsim
