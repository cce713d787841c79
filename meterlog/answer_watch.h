#pragma once

namespace meterlog
{

// Tells when the board has stopped answering (so many requests in a row with no reading) and
// when it answers again, once each: a board that is switched off must not fill the terminal.
class AnswerWatch
{
  public:
    static constexpr int MissedInARow = 10;

    enum class Change { None, StoppedAnswering, AnswersAgain };

    // A request goes out; the one before it was missed if no reading came since.
    Change Request()
    {
        if (!requested_) {
            requested_ = true;
            return Change::None;
        }
        missed_ = answered_ ? 0 : missed_ + 1;
        answered_ = false;
        if (missed_ == MissedInARow && !silent_) {
            silent_ = true;
            return Change::StoppedAnswering;
        }
        return Change::None;
    }

    // A reading came.
    Change Reading()
    {
        answered_ = true;
        missed_ = 0;
        if (!silent_)
            return Change::None;
        silent_ = false;
        return Change::AnswersAgain;
    }

  private:
    bool requested_ = false; // the first request has nothing before it
    bool answered_ = false;
    bool silent_ = false;
    int missed_ = 0;
};

} // namespace meterlog
