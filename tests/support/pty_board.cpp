#include "pty_board.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

PtyBoard::PtyBoard()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw both ways, or the line discipline would eat or translate reply bytes such as 0x03.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    clock_.start();
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyBoard::onReadable);
}

PtyBoard::~PtyBoard()
{
    Unplug();
}

void PtyBoard::Send(const std::vector<std::uint8_t> &bytes)
{
    if (master_ >= 0 && !bytes.empty())
        (void)::write(master_, bytes.data(), bytes.size());
}

void PtyBoard::Unplug()
{
    notifier_.reset();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

bool PtyBoard::HangUp()
{
    return slave_ >= 0 && ::ioctl(slave_, TIOCVHANGUP) == 0;
}

void PtyBoard::onReadable()
{
    std::uint8_t buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0)
        return;
    for (ssize_t i = 0; i < n; ++i) {
        const std::uint8_t b = buffer[i];
        log_.push_back({b, clock_.nsecsElapsed()});
        if (b <= 3) {
            selected_ = b;
        } else if (b == 0xFE) {
            held_ = readings_[selected_];
            if (answering_)
                Send({static_cast<std::uint8_t>(held_ & 0xFF)});
        } else if (b == 0xFF) {
            if (answering_)
                Send({static_cast<std::uint8_t>(held_ >> 8)});
        }
    }
}
