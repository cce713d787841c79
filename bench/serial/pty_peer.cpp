/*
 * Plays the board in a thread of its own, passing each byte read to the protocol and writing back
 * its reply, while timing the gap from one reply to the program's next byte.
 */
#include "bench/serial/pty_peer.h"

#include "posix_terminal/input_wait.h"

#include <poll.h>
#include <unistd.h>

PtyPeer::~PtyPeer()
{
    Stop();
}

void PtyPeer::Start()
{
    thread_ = std::thread([this] { run(); });
}

void PtyPeer::Stop()
{
    stop_ = true;
    // The check lets the destructor call Stop again after an explicit one, or without any Start.
    if (thread_.joinable())
        thread_.join();
}

void PtyPeer::run()
{
    using Clock = std::chrono::steady_clock;
    const int fd = terminal_.MasterFd();
    Clock::time_point lowSent{};
    bool awaitingNext = false;
    while (!stop_) {
        pollfd pfd{fd, POLLIN, 0};
        // The 20 ms limit lets the loop see stop_ even when no input comes.
        if (posix_terminal::WaitForInput(std::span(&pfd, 1), std::chrono::milliseconds(20)) <= 0)
            continue;
        std::uint8_t bytes[64];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        const Clock::time_point now = Clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            std::uint8_t reply = 0;
            if (!protocol_.Answer(
                    bytes[i], [](std::uint8_t) {}, [](std::uint8_t) { return Reading; }, reply))
                continue;
            if (bytes[i] == BoardProtocol::NextByte && awaitingNext)
                turnarounds_.push_back(now - lowSent);
            (void)::write(fd, &reply, 1);
            // Bytes without a reply skip this, leaving a pending measurement as it was.
            awaitingNext = bytes[i] == BoardProtocol::RequestByte;
            if (awaitingNext)
                lowSent = Clock::now();
        }
    }
}
