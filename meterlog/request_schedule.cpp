#include "meterlog/request_schedule.h"

namespace meterlog
{

RequestSchedule::RequestSchedule(std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), period_(period)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(AsFastAsAnswered() ? ReplyWait : period_);
    connect(&timer_, &QTimer::timeout, this, &RequestSchedule::request);
}

void RequestSchedule::Start()
{
    running_ = true;
    if (AsFastAsAnswered())
        request();
    else
        timer_.start();
}

void RequestSchedule::Stop()
{
    running_ = false;
    timer_.stop();
}

void RequestSchedule::ReadingComplete()
{
    if (running_ && AsFastAsAnswered())
        request();
}

void RequestSchedule::request()
{
    if (!running_)
        return;
    emit RequestDue();
    // With period 0 every request starts the wait for its reply afresh, once it has gone out; a
    // request that the wait ran out on is made again.
    if (running_ && AsFastAsAnswered())
        timer_.start();
}

} // namespace meterlog
