/*
 * Opens a pseudo-terminal by path, puts it in raw mode and moves bytes over one descriptor, which
 * the object owns from constructor to destructor. Sending blocks until the whole buffer is
 * written; receiving polls against a deadline and gives a short result when time runs out.
 */
#include "tests/firmware/support/terminal_client.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace firmware_test
{

TerminalClient::TerminalClient(const std::string &path)
{
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal; O_CLOEXEC
    // keeps the descriptor out of programs started with exec.
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    termios settings{};
    tcgetattr(fd, &settings);
    // Without raw mode, echo, line buffering and character translation would change or hold back
    // binary bytes such as 0x0D.
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
}

TerminalClient::~TerminalClient()
{
    if (fd >= 0)
        close(fd);
}

void TerminalClient::Send(const std::vector<std::uint8_t> &bytes)
{
    // A write may accept only part of the buffer, so the loop resumes at the first unsent byte.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error(std::string("write: ") + std::strerror(errno));
        done += std::size_t(n);
    }
}

std::vector<std::uint8_t> TerminalClient::Receive(std::size_t count,
                                                  std::chrono::milliseconds timeout)
{
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // The remaining time was truncated to whole milliseconds: with 0.4 ms left, the added 1
        // makes poll wait instead of spinning on a zero timeout.
        if (poll(&p, 1, int(left.count()) + 1) <= 0)
            continue;
        std::uint8_t buffer[256];
        // Capped at the bytes still missing, so anything beyond `count` stays queued for the next
        // call.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::vector<std::uint8_t> TerminalClient::ReceiveFor(std::chrono::milliseconds duration)
{
    // No buffer reaches SIZE_MAX bytes, so only the deadline ends the wait.
    return Receive(SIZE_MAX, duration);
}

} // namespace firmware_test
