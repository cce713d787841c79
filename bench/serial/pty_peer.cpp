#include "pty_peer.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = -1;
        return;
    }
    path_ = name;
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw); // the slave stays open so the terminal stays raw
}

PtyPeer::~PtyPeer()
{
    Stop();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPeer::Start()
{
    thread_ = std::thread([this] { run(); });
}

void PtyPeer::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void PtyPeer::run()
{
    using Clock = std::chrono::steady_clock;
    constexpr std::uint8_t Low = 0xA7;
    constexpr std::uint8_t High = 0x02;
    Clock::time_point lowSent{};
    bool awaitingNext = false;
    while (!stop_) {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        std::uint8_t bytes[64];
        const ssize_t n = ::read(master_, bytes, sizeof bytes);
        const Clock::time_point now = Clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == 0xFE) {
                ::write(master_, &Low, 1);
                lowSent = Clock::now();
                awaitingNext = true;
            } else if (bytes[i] == 0xFF) {
                if (awaitingNext)
                    turnarounds_.push_back(now - lowSent);
                awaitingNext = false;
                ::write(master_, &High, 1);
            }
        }
    }
}
