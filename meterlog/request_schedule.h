#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace meterlog
{

// When the next request goes out. With a period, on a steady timer as the meters poll. With
// period 0, as fast as the board answers: the next request follows a completed reading at once,
// and a reply that does not come within ReplyWait is asked for again, so a lost byte costs one
// wait and not the run.
class RequestSchedule : public QObject
{
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds ReplyWait{100};

    explicit RequestSchedule(std::chrono::milliseconds period, QObject *parent = nullptr);

    bool AsFastAsAnswered() const { return period_.count() == 0; }
    // The first request: one period from now, or at once with period 0.
    void Start();
    void Stop();
    // A reading is complete: with period 0 the next request goes out now.
    void ReadingComplete();

  signals:
    void RequestDue();

  private:
    void request();

    std::chrono::milliseconds period_;
    QTimer timer_; // the period, or the wait for an overdue reply
    bool running_ = false;
};

} // namespace meterlog
