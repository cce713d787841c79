/*
 * Plays the board on the master side of a pseudo-terminal. The notifier calls onReadable() from
 * the event loop, which logs each byte, hands it to the protocol and sends back the reply this
 * produces, if answering is on.
 */
#include "tests/support/pty_board.h"

#include <unistd.h>

PtyBoard::PtyBoard()
{
    clock_.start();
    notifier_ = std::make_unique<QSocketNotifier>(terminal_.MasterFd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyBoard::onReadable);
}

PtyBoard::~PtyBoard()
{
    Unplug();
}

void PtyBoard::Send(const std::vector<std::uint8_t> &bytes)
{
    if (terminal_.MasterFd() >= 0 && !bytes.empty())
        (void)::write(terminal_.MasterFd(), bytes.data(), bytes.size());
}

void PtyBoard::Unplug()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    terminal_.Close();
}

bool PtyBoard::HangUp()
{
    return terminal_.HangUp();
}

void PtyBoard::onReadable()
{
    std::uint8_t buffer[256];
    const ssize_t n = ::read(terminal_.MasterFd(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    for (ssize_t i = 0; i < n; ++i) {
        log_.push_back({buffer[i], clock_.nsecsElapsed()});
        std::uint8_t reply = 0;
        // Asked even when answering is off, so that the protocol still sees every byte.
        const bool replies = protocol_.Answer(
            buffer[i], [](std::uint8_t) {}, [this](std::uint8_t input) { return readings_[input]; },
            reply);
        if (replies && answering_)
            Send({reply});
    }
}
