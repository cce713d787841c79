/*
 * Decides from byte arrivals and the times passed in when a request may go out and whether a
 * completed reading counts. A loss leads to Probation, the next completed reading to Verifying,
 * and silence from there to InStep. A byte during Verifying leads to Draining, whose silence
 * returns to Probation.
 */
#include "meterlog/line_sync.h"

#include <algorithm>

namespace meterlog
{

std::chrono::milliseconds LineSync::SilenceFor(std::chrono::milliseconds period)
{
    using namespace std::chrono_literals;
    if (period.count() == 0)
        return 100ms;
    // A period of 20 ms gives 100 ms, 300 ms gives 600 ms, and 800 ms gives 1000 ms.
    return std::clamp<std::chrono::milliseconds>(2 * period, 100ms, 1000ms);
}

LineSync::Request LineSync::RequestDue(bool owed, bool inputWaiting, Clock::time_point now)
{
    if (Holding())
        return Request::Hold;
    if (!owed)
        return Request::Send;
    // The board has had its chance: nothing came, nothing waits.
    if (!inputWaiting && now - std::max(lastByte_, lastRequest_) >= silence_) {
        phase_ = Phase::Probation;
        return Request::SendAfterLoss;
    }
    return Request::Hold;
}

bool LineSync::Arrival(Clock::time_point now)
{
    lastByte_ = now;
    switch (phase_) {
    case Phase::InStep:
    case Phase::Probation:
        return true;
    case Phase::Verifying:
        // A byte nobody asked for: a late reply went into the test reading.
        phase_ = Phase::Draining;
        return false;
    case Phase::Draining:
        return false;
    }
    return false;
}

bool LineSync::Completed(Clock::time_point now)
{
    if (phase_ != Phase::Probation)
        return true;
    phase_ = Phase::Verifying;
    completed_ = now;
    return false;
}

LineSync::Quiet LineSync::QuietCheck(bool inputWaiting, Clock::time_point now)
{
    if (inputWaiting || now < NextCheck())
        return Quiet::Wait;
    if (phase_ == Phase::Verifying) {
        phase_ = Phase::InStep;
        return Quiet::InStepAgain;
    }
    if (phase_ == Phase::Draining) {
        // Not InStep yet, since the next reading has to test the line again.
        phase_ = Phase::Probation;
        return Quiet::ResumeAfterLoss;
    }
    return Quiet::Wait;
}

LineSync::Clock::time_point LineSync::NextCheck() const
{
    // Counted from the test reading, whereas in Draining each new byte restarts the wait.
    if (phase_ == Phase::Verifying)
        return completed_ + silence_;
    return lastByte_ + silence_;
}

} // namespace meterlog
