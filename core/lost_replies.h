#pragma once

#include <chrono>

namespace core
{

// The windows send a request on every tick, whatever the board still owes, so the line never
// falls quiet long enough to tell a reply that will not come: a byte the line dropped, or the
// requests a board ignored while it reset on being opened, would be owed for ever and no
// reading trusted again. A board answers within milliseconds, so what it still owes when a tick
// falls due, with nothing of it unread and half a period gone since the last request, is lost;
// given up only when that holds at three ticks in a row, so that a board held up once (or a
// busy machine) is not taken for one that lost a reply. A program whose own thread stalls is no
// such case: the board's replies then wait unread.
//
// Pure logic on given times; the window owns the clock and the line.
class LostReplies
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int TicksInARow = 3;

    explicit LostReplies(std::chrono::milliseconds period = std::chrono::milliseconds(100))
        : quiet_(period / 2)
    {
    }

    // A request went out.
    void Sent(Clock::time_point now) { lastRequest_ = now; }
    // A tick is due. `owed`: the board still owes a byte; `inputWaiting`: bytes came that were
    // not read yet. True when what is owed is to be given up.
    bool Lost(bool owed, bool inputWaiting, Clock::time_point now)
    {
        if (!owed || inputWaiting || now - lastRequest_ < quiet_) {
            quietTicks_ = 0;
            return false;
        }
        if (++quietTicks_ < TicksInARow)
            return false;
        quietTicks_ = 0;
        return true;
    }
    // A connection opened or closed: no tick so far has found anything owed.
    void Reset() { quietTicks_ = 0; }

  private:
    std::chrono::milliseconds quiet_;
    Clock::time_point lastRequest_{};
    int quietTicks_ = 0;
};

} // namespace core
