#pragma once

#include <chrono>

namespace meterlog
{

// Keeps meterlog's requests and the board's replies in step. The line has no framing: the
// exchange takes whatever byte comes next as the reply it waits for, so a reply taken for the
// wrong request shifts every later byte by one, and readings made of a high byte and the next
// low byte would look as good as any. So:
//
// - A request goes out only when the board owes nothing, or once it has been silent for the
//   silence given (SilenceFor the period) with nothing of it waiting unread: what it owed is then
//   taken as lost (a byte the line dropped, a board that reset). A board slower than the period is
//   asked as often as it answers, never overtaken.
// - The first reading after such a loss only tests the line and is never recorded: a reply
//   that was only late (a board that stalled longer than Silence) may have gone into it. If a
//   byte nobody asked for comes within that silence after it, the line is out of step, and every
//   byte is drained until it is silent again; otherwise the requests and replies are in step again.
//
// Pure logic on given times; the logger owns the timers and the line.
class LineSync
{
  public:
    using Clock = std::chrono::steady_clock;
    // How long a board must have been silent before what it owes is given up: at period 0 the
    // wait for a reply, else two periods (a reply may come late by a tick) within 0.1 to 1 s.
    static std::chrono::milliseconds SilenceFor(std::chrono::milliseconds period);

    explicit LineSync(std::chrono::milliseconds silence = std::chrono::milliseconds(100))
        : silence_(silence)
    {
    }
    std::chrono::milliseconds Silence() const { return silence_; }

    enum class Phase {
        InStep,    // requests and replies in step
        Probation, // what the board owed was given up; the next reading tests the line
        Verifying, // after that reading, waiting for the silence
        Draining,  // out of step: every byte is discarded until Silence of quiet
    };

    enum class Request {
        Send,          // send it
        SendAfterLoss, // forget what was owed, put the exchange back to its start, then send
        Hold,          // not now: a later tick (or the wait) asks again
    };
    // A request is due. `owed`: the board still owes a byte; `inputWaiting`: bytes came that
    // were not read yet.
    Request RequestDue(bool owed, bool inputWaiting, Clock::time_point now);
    // The request went out.
    void Sent(Clock::time_point now) { lastRequest_ = now; }

    // Bytes arrived: true when they go to the exchange, false when they are to be read and
    // discarded.
    bool Arrival(Clock::time_point now);
    // The exchange completed a reading: true when it may be recorded, false when it only
    // tested the line (then no request goes out until QuietCheck says).
    bool Completed(Clock::time_point now);

    enum class Quiet {
        Wait,           // ask again at NextCheck()
        InStepAgain,    // nothing came after the test reading: requests may go out again
        ResumeAfterLoss // drained: forget what was owed, reset the exchange, send a request
    };
    // While Verifying or Draining: has the line been quiet long enough?
    Quiet QuietCheck(bool inputWaiting, Clock::time_point now);
    Clock::time_point NextCheck() const;

    Phase CurrentPhase() const { return phase_; }
    bool Holding() const { return phase_ == Phase::Verifying || phase_ == Phase::Draining; }

  private:
    std::chrono::milliseconds silence_;
    Phase phase_ = Phase::InStep;
    Clock::time_point lastByte_{};
    Clock::time_point lastRequest_{};
    Clock::time_point completed_{};
};

} // namespace meterlog
