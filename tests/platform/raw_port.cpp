/*
 * Talks to a terminal through plain system calls on one non-blocking descriptor, opened by the
 * constructor and closed by the destructor. Reads wait in poll() against a deadline, so a silent
 * terminal costs no more than the given time.
 */
#include "tests/platform/raw_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

RawPort::RawPort(const QString &path)
{
    // On failure fd_ becomes -1, which IsOpen() shows.
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

RawPort::~RawPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t RawPort::Pending() const
{
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0)
        return 0;
    return std::size_t(count);
}

bool RawPort::Write(const std::string &bytes)
{
    // A partial write counts as failure, though some bytes have gone out.
    return ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

std::string RawPort::Read(std::size_t count, std::chrono::milliseconds timeout)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, int(left.count())) <= 0)
            continue;
        char buffer[256];
        // Bytes beyond count stay in the terminal for the next call.
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - text.size()));
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (n == 0)
            break;
    }
    return text;
}

std::string RawPort::ReadFor(std::chrono::milliseconds time)
{
    // No text reaches npos bytes, so the time normally ends the read.
    return Read(std::string::npos, time);
}
