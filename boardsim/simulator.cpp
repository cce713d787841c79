#include "simulator.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace boardsim
{

using namespace std::chrono_literals;

Simulator::Simulator(const Options &options) : options_(options)
{
    for (const auto &[input, reading] : options_.readings)
        board_.SetReading(input, reading);
    if (options_.fixed)
        board_.FreezeWaveforms();
}

Simulator::~Simulator()
{
    if (linked_)
        ::unlink(options_.link.c_str());
    if (log_)
        std::fclose(log_);
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool Simulator::Start()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "boardsim: openpty: %s\n", std::strerror(errno));
        return false;
    }
    path_ = name;
    // A terminal starts cooked: echo, CR/LF mapping, XON/XOFF and ^C would corrupt reply bytes.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    if (!options_.log.empty()) {
        log_ = std::fopen(options_.log.c_str(), "w");
        if (!log_) {
            std::fprintf(stderr, "boardsim: %s: %s\n", options_.log.c_str(), std::strerror(errno));
            return false;
        }
        std::setvbuf(log_, nullptr, _IOLBF, 0);
    }
    if (!options_.link.empty()) {
        struct stat st {
        };
        if (::lstat(options_.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(options_.link.c_str());
        if (::symlink(path_.c_str(), options_.link.c_str()) != 0) {
            std::fprintf(stderr, "boardsim: link %s: %s\n", options_.link.c_str(),
                         std::strerror(errno));
            return false;
        }
        linked_ = true;
    }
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
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(options_.delayMs));
    for (std::size_t i = 0; i < n; ++i) {
        if (log_)
            std::fprintf(log_, "%.6f %02x\n", seconds(now), bytes[i]);
        const auto reply = board_.Receive(bytes[i], seconds(now));
        if (!reply)
            continue;
        ++replies_;
        if (options_.dropEvery > 0 && replies_ % options_.dropEvery == 0)
            continue;
        queue(*reply, now + delay);
        for (unsigned g = 0; g < options_.garbage; ++g)
            queue(nextGarbage(), now + delay);
    }
}

void Simulator::sendDue(Clock::time_point now)
{
    outputBlocked_ = false;
    while (!output_.empty() && output_.front().first <= now) {
        if (options_.pace && lastSent_ != Clock::time_point::min() && now < lastSent_ + ByteTime)
            return;
        const std::uint8_t byte = output_.front().second;
        const ssize_t written = ::write(master_, &byte, 1);
        if (written != 1) {
            // The reader's queue is full: try again when the terminal takes more.
            outputBlocked_ = errno == EAGAIN || errno == EINTR;
            if (!outputBlocked_)
                output_.pop_front();
            return;
        }
        output_.pop_front();
        lastSent_ = options_.pace ? std::max(now, lastSent_ + ByteTime) : now;
        if (options_.pace)
            return; // one byte per byte time; poll() wakes us for the next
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
        const ssize_t written = ::write(master_, chunk, n);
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
    if (!output_.empty() && !outputBlocked_) {
        Clock::time_point due = output_.front().first;
        if (options_.pace && lastSent_ != Clock::time_point::min())
            due = std::max(due, lastSent_ + ByteTime);
        wake = std::min(wake, due);
    }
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
    if (line.empty())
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

void Simulator::readCommands()
{
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            stdinOpen_ = false;
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
            if (!stdinLine_.empty() && stdinLine_.back() == '\r')
                stdinLine_.pop_back();
            command(stdinLine_);
            stdinLine_.clear();
        } else if (stdinLine_.size() < 256) {
            stdinLine_ += buffer[i];
        }
    }
}

void Simulator::Run(const volatile std::sig_atomic_t &stop)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask_);
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
    while (!stop && !quit_) {
        Clock::time_point now = Clock::now();
        if (now >= nextUnsolicited_) {
            queue(options_.unsolicitedByte, now);
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(options_.unsolicitedMs));
            nextUnsolicited_ = std::max(nextUnsolicited_ + period, now + period / 2);
        }
        sendDue(now);
        sendFlood();

        pollfd fds[2] = {{master_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (outputBlocked_)
            fds[0].events |= POLLOUT;
        const nfds_t count = stdinOpen_ ? 2 : 1;
        // The stop signals are blocked except inside ppoll(): one that comes just before it
        // still ends the wait, instead of being noticed only at the next byte.
        const auto wait = timeout(Clock::now());
        timespec waitTime{};
        if (wait) {
            waitTime.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
            waitTime.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
        }
        const int ready = ::ppoll(fds, count, wait ? &waitTime : nullptr, &waitMask_);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "boardsim: poll: %s\n", std::strerror(errno));
            return;
        }
        now = Clock::now();
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                receive(buffer, static_cast<std::size_t>(n), now);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the terminal: poll() would return at once forever.
            std::this_thread::sleep_for(50ms);
        }
        if (count > 1 && (fds[1].revents & POLLNVAL))
            stdinOpen_ = false; // started with standard input closed
        else if (count > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            readCommands();
    }
}

} // namespace boardsim
