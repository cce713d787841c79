/*
 * Occupies a serial device in one of two ways: a QSerialPort kept open, or a raw descriptor polled
 * by a thread that writes probes and swallows input. The counters this thread shares with callers
 * are atomic, and a pipe lets Release() wake and join it before the descriptors close.
 */
#include "tests/support/port_holder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PortHolder::PortHolder(const QString &path, Kind kind)
{
    if (kind == Kind::Exclusive) {
        exclusive_.setPortName(path);
        if (!exclusive_.open(QIODevice::ReadWrite))
            error_ = exclusive_.errorString();
        return;
    }
    // Non-blocking, so that no probe or read can stall the thread.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        // errno is read before Release(), whose close calls may change it.
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        Release();
        return;
    }
    prober_ = std::thread([this] { probe(); });
}

PortHolder::~PortHolder()
{
    Release();
}

void PortHolder::Release()
{
    if (prober_.joinable()) {
        (void)::write(stopPipe_[1], "x", 1);
        prober_.join();
    }
    for (int &fd : {std::ref(fd_), std::ref(stopPipe_[0]), std::ref(stopPipe_[1])}) {
        if (fd >= 0)
            ::close(fd);
        // With -1 here, a second Release(), as from the destructor, finds nothing to close.
        fd = -1;
    }
    exclusive_.close();
}

void PortHolder::probe()
{
    using Clock = std::chrono::steady_clock;
    auto nextProbe = Clock::now();
    bool deviceGone = false;
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextProbe) {
            if (::write(fd_, "AT\r", 3) == 3)
                ++probes_;
            // Steps from the due time, not from now, so delays do not add up: a pass at 600 ms
            // with 250 due sets 500 and polls without waiting.
            nextProbe += ProbeInterval;
        }
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {fd_, short(deviceGone ? 0 : POLLIN), 0}};
        // Rounded up, since 0.4 ms cut to 0 would make poll() spin until the probe is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextProbe - now);
        if (::poll(fds, 2, int(std::max<long long>(0, wait.count()))) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            deviceGone = true; // nothing more to take; poll() would return at once forever
        } else if (fds[1].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                stolen_ += n;
        }
    }
}
