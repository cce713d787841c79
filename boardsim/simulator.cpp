#include "boardsim/simulator.h"

#include "posix_terminal/input_wait.h"
#include "posix_terminal/system_failure.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <thread>
#include <unistd.h>

namespace boardsim
{

using namespace std::chrono_literals;

Simulator::Simulator(const Options &options)
    : options_(options), commands_(
                             STDIN_FILENO, [this](const std::string &line) { command(line); },
                             [](const std::string &problem) {
                                 std::fprintf(stderr, "boardsim: %s\n", problem.c_str());
                             })
{
    for (const auto &[input, reading] : options_.readings)
        board_.SetReading(input, reading);
    if (options_.fixed)
        board_.FreezeWaveforms();
}

Simulator::~Simulator()
{
    if (log_)
        std::fclose(log_);
}

bool Simulator::Start()
{
    try {
        terminal_ = std::make_unique<posix_terminal::RawPseudoTerminal>();
        if (!options_.log.empty()) {
            log_ = std::fopen(options_.log.c_str(), "w");
            if (!log_)
                throw posix_terminal::SystemFailure("cannot write the log " + options_.log);
            std::setvbuf(log_, nullptr, _IOLBF, 0);
        }
        if (!options_.link.empty())
            link_ =
                std::make_unique<posix_terminal::TerminalLink>(options_.link, terminal_->Path());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "boardsim: %s\n", error.what());
        return false;
    }
#ifdef __linux__
    // A paced line wakes the simulator every byte time; the default 50 us of slack on each
    // wake would be added to every byte and slow the line below 9600 bit/s.
    if (options_.pace)
        ::prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    start_ = Clock::now();
    if (options_.unsolicitedMs > 0)
        nextUnsolicited_ =
            start_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(options_.unsolicitedMs));
    return true;
}

double Simulator::seconds(Clock::time_point t) const
{
    return std::chrono::duration<double>(t - start_).count();
}

std::uint8_t Simulator::nextGarbage()
{
    // xorshift32: cheap, repeatable, and covers 0x00 and the request bytes too.
    garbageState_ ^= garbageState_ << 13;
    garbageState_ ^= garbageState_ >> 17;
    garbageState_ ^= garbageState_ << 5;
    return static_cast<std::uint8_t>(garbageState_ >> 24);
}

void Simulator::queue(std::uint8_t byte, Clock::time_point due)
{
    if (output_.size() < MaxQueued)
        output_.emplace_back(due, byte);
}

void Simulator::receive(const std::uint8_t *bytes, std::size_t n, Clock::time_point now)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (!options_.pace) {
            take(bytes[i], now);
            continue;
        }
        // On a line the board has a byte only once its stop bit is in, one byte time after it
        // started, and a byte starts only when the one before it has gone through. The board
        // takes it as of then: its reply starts no sooner, and its log says that moment.
        const Clock::time_point start =
            lastReceived_ == Clock::time_point::min() ? now : std::max(now, lastReceived_);
        lastReceived_ = start + ByteTime;
        take(bytes[i], lastReceived_);
    }
}

void Simulator::take(std::uint8_t byte, Clock::time_point now)
{
    if (log_)
        std::fprintf(log_, "%.6f %02x\n", seconds(now), byte);
    const auto reply = board_.Receive(byte, seconds(now));
    if (!reply)
        return;
    ++replies_;
    if (options_.dropEvery > 0 && replies_ % options_.dropEvery == 0)
        return;
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(options_.delayMs));
    queue(*reply, now + delay);
    for (unsigned g = 0; g < options_.garbage; ++g)
        queue(nextGarbage(), now + delay);
}

Simulator::Clock::time_point Simulator::writeTime(Clock::time_point due) const
{
    if (!options_.pace)
        return due;
    // The meter has a byte once its stop bit is out: a whole byte time after it started, which
    // is when it is due or when the byte before it has gone, whichever is later.
    const Clock::time_point start =
        lastSent_ == Clock::time_point::min() ? due : std::max(due, lastSent_);
    return start + ByteTime;
}

void Simulator::sendDue(Clock::time_point now)
{
    outputBlocked_ = false;
    while (!output_.empty() && writeTime(output_.front().first) <= now) {
        const std::uint8_t byte = output_.front().second;
        const ssize_t written = ::write(terminal_->MasterFd(), &byte, 1);
        if (written != 1) {
            // The reader's queue is full: try again when the terminal takes more.
            if (errno != EAGAIN && errno != EINTR)
                throw posix_terminal::SystemFailure("cannot write to the terminal");
            outputBlocked_ = true;
            return;
        }
        output_.pop_front();
        // A byte written late ends late: the next one never follows sooner than a line allows.
        lastSent_ = now;
    }
}

void Simulator::sendFlood()
{
    std::uint8_t chunk[4096];
    while (floodLeft_ > 0 && !outputBlocked_) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<unsigned long long>(floodLeft_, sizeof chunk));
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = nextGarbage();
        const ssize_t written = ::write(terminal_->MasterFd(), chunk, n);
        if (written < 0) {
            outputBlocked_ = errno == EAGAIN || errno == EINTR;
            if (!outputBlocked_)
                floodLeft_ = 0; // the terminal refuses: nothing more will go
            break;
        }
        floodLeft_ -= static_cast<unsigned long long>(written);
        floodSent_ += static_cast<unsigned long long>(written);
        outputBlocked_ = static_cast<std::size_t>(written) < n;
    }
    if (floodLeft_ == 0 && floodSent_ > 0) {
        std::printf("flooded %llu\n", floodSent_);
        std::fflush(stdout);
        floodSent_ = 0;
    }
}

void Simulator::startFlood(const std::string &count)
{
    unsigned long long n = 0;
    const auto r = std::from_chars(count.data(), count.data() + count.size(), n);
    if (count.empty() || r.ec != std::errc() || r.ptr != count.data() + count.size()) {
        std::fprintf(stderr, "boardsim: ignored command: flood %s\n", count.c_str());
        return;
    }
    floodLeft_ = n;
    if (n == 0 && floodSent_ > 0) {
        std::printf("flooded %llu\n", floodSent_);
        floodSent_ = 0;
    } else if (n > 0) {
        std::printf("flooding %llu\n", n);
    }
    std::fflush(stdout);
}

std::optional<std::chrono::nanoseconds> Simulator::timeout(Clock::time_point now) const
{
    if (floodLeft_ > 0 && !outputBlocked_)
        return std::chrono::nanoseconds(0);
    Clock::time_point wake = nextUnsolicited_;
    if (!output_.empty() && !outputBlocked_)
        wake = std::min(wake, writeTime(output_.front().first));

    if (wake == Clock::time_point::max()) {
        if (outputBlocked_)
            return std::chrono::milliseconds(50);
        return std::nullopt; // nothing due: sleep until a byte or a command comes
    }
    // Nanoseconds, not milliseconds: paced bytes are 1.042 ms apart.
    return std::max(std::chrono::nanoseconds(0), std::chrono::nanoseconds(wake - now));
}

void Simulator::command(const std::string &line)
{
    if (line == "quit") {
        quit_ = true;
        return;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return;
    if (line.rfind("flood ", 0) == 0) {
        startFlood(line.substr(6));
        return;
    }
    if (const auto assignment = ParseAssignment(line, false)) {
        board_.SetReading(assignment->first, assignment->second);
        return;
    }
    std::fprintf(stderr, "boardsim: ignored command: %s\n", line.c_str());
}

void Simulator::readLine()
{
    std::uint8_t buffer[256];
    const ssize_t n = ::read(terminal_->MasterFd(), buffer, sizeof buffer);
    if (n > 0)
        receive(buffer, static_cast<std::size_t>(n), Clock::now());
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        throw posix_terminal::SystemFailure("cannot read from the terminal");
}

bool Simulator::Turn(const sigset_t &waitMask)
{
    try {
        Clock::time_point now = Clock::now();
        if (now >= nextUnsolicited_) {
            queue(options_.unsolicitedByte, now);
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(options_.unsolicitedMs));
            nextUnsolicited_ = std::max(nextUnsolicited_ + period, now + period / 2);
        }
        sendDue(now);
        sendFlood();

        pollfd fds[2] = {{terminal_->MasterFd(), POLLIN, 0}, {commands_.Fd(), POLLIN, 0}};
        if (outputBlocked_)
            fds[0].events |= POLLOUT;
        const std::size_t count = commands_.Fd() >= 0 ? 2 : 1;
        if (posix_terminal::WaitForInput(std::span(fds, count), timeout(Clock::now()), &waitMask) <=
            0)
            return true;
        if (fds[0].revents & POLLIN) {
            readLine();
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the terminal: poll() would return at once forever.
            std::this_thread::sleep_for(50ms);
        }
        if (count > 1 && fds[1].revents)
            commands_.Read();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "boardsim: %s\n", error.what());
        return false;
    }
    return true;
}

} // namespace boardsim
