#include "meterlog/logger.h"

#include "core/four_channel_exchange.h"
#include "core/reading.h"
#include "core/single_channel_exchange.h"
#include "meterlog/exit_status.h"
#include "platform/serial/port_names.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace meterlog
{

namespace
{

using namespace std::chrono_literals;
constexpr auto ProgressInterval = 1s;

} // namespace

MeterLogger::MeterLogger(const LogOptions &options, platform::ReadingRecorder &record,
                         Messages &messages)
    : options_(options), record_(record), messages_(messages)
{
    platform::VaCommSettings settings;
    settings.PortNum = options_.port;
    if (!options_.device.isEmpty())
        settings.Device = QFile::encodeName(options_.device);
    else if (options_.ports)
        settings.Device = platform::PortDevice(options_.port, QFile::encodeName(*options_.ports), {});
    comm_.SetSettings(settings);

    if (options_.single) {
        exchange_ = std::make_unique<core::SingleChannelExchange>(comm_);
    } else {
        auto four = std::make_unique<core::FourChannelExchange>(comm_);
        four->SetInputs(options_.inputs);
        exchange_ = std::move(four);
    }
    connect(this, &MeterLogger::ReadingTaken, this, &MeterLogger::record);

    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(options_.Period());
    connect(&poll_, &QTimer::timeout, this, &MeterLogger::tick);
    endTimer_.setSingleShot(true);
    endTimer_.setTimerType(Qt::PreciseTimer);
    connect(&endTimer_, &QTimer::timeout, this, &MeterLogger::checkEnd);
    progress_.setInterval(ProgressInterval);
    connect(&progress_, &QTimer::timeout, this, &MeterLogger::showProgress);
    comm_.OnRxChar = [this](int) { arrival(); };
    comm_.OnDeviceLost = [this](const QString &reason) { deviceLost(reason); };
}

MeterLogger::~MeterLogger()
{
    comm_.OnRxChar = nullptr;
    comm_.OnDeviceLost = nullptr;
}

void MeterLogger::Start()
{
    // A list without this port's entry names no device; the detected ports must not stand in.
    if (options_.ports && comm_.Settings().Device.isEmpty())
        throw platform::EVaCommError(QStringLiteral("port %1: the list \"%2\" has no entry %1")
                                         .arg(options_.port)
                                         .arg(*options_.ports));
    comm_.Open();
    running_.start();
    if (options_.duration) {
        end_ = QDeadlineTimer(*options_.duration, Qt::PreciseTimer);
        checkEnd();
    }
    poll_.start();
    if (messages_.ShowsProgress())
        progress_.start();
}

void MeterLogger::Stop(int status)
{
    if (stopped_)
        return;
    stopped_ = true;
    poll_.stop();
    progress_.stop();
    endTimer_.stop();
    comm_.OnRxChar = nullptr;
    comm_.Close();
    messages_.EndProgress();
    // After the caller's handler has returned, so that whoever ends the event loop does it
    // from the loop itself.
    QMetaObject::invokeMethod(
        this, [this, status] { emit Finished(status); }, Qt::QueuedConnection);
}

void MeterLogger::checkEnd()
{
    if (end_.hasExpired()) {
        Stop(ExitStatus::Finished);
        return;
    }
    // A timer takes at most some 24 days at a time.
    constexpr qint64 Longest = std::numeric_limits<int>::max();
    endTimer_.start(int(std::min(end_.remainingTime(), Longest)));
}

void MeterLogger::tick()
{
    if (answers_.Request() == AnswerWatch::Change::StoppedAnswering)
        messages_.Say(QStringLiteral("the board has not answered %1 requests in a row; "
                                     "still asking")
                          .arg(AnswerWatch::MissedInARow));
    exchange_->Tick();
    pairing_.Sent({ReplyPairing::Kind::Low, exchange_->Input()});
}

void MeterLogger::arrival()
{
    // The low byte (the exchange has then sent 0xFF), a completed reading, or nothing at all.
    const core::Taken taken = exchange_->Arrival();
    switch (taken.what) {
    case core::Taken::What::Nothing:
        return;
    case core::Taken::What::LowByte:
        lowTrusted_ = pairing_.Took(taken.bytesRead, {ReplyPairing::Kind::Low, taken.input});
        pairing_.Sent({ReplyPairing::Kind::High, taken.input});
        return;
    case core::Taken::What::Reading:
        completed(taken, pairing_.Took(taken.bytesRead, {ReplyPairing::Kind::High, taken.input}) &&
                             lowTrusted_);
        return;
    }
}

void MeterLogger::completed(const core::Taken &reading, bool trusted)
{
    if (answers_.Reading() == AnswerWatch::Change::AnswersAgain)
        messages_.Say(QStringLiteral("the board answers again"));
    // The meters show a reading of two replies for a moment; a record would keep it for good.
    if (!trusted) {
        if (++leftOutInARow_ == 10 && !slowSaid_) {
            slowSaid_ = true;
            messages_.Say(QStringLiteral("readings left out: the board answers later than the "
                                         "period (a longer --period helps)"));
        }
        return;
    }
    leftOutInARow_ = 0;
    const platform::RecordClock::Now now = clock_.Read();
    emit ReadingTaken(core::RecordEntry{now.utcMilliseconds, now.utcOffsetMinutes, reading.input,
                                        reading.reading, reading.volts});
    // The record could not take it: the run has ended.
    if (stopped_)
        return;
    ++readings_;
    if (messages_.ShowsProgress())
        lastReading_ = (reading.input < 0 ? QString() : QStringLiteral("A%1 ").arg(reading.input)) +
                       QString::fromStdString(core::RecordVoltsText(reading.volts)) +
                       QStringLiteral(" V");
    if (options_.count && readings_ >= *options_.count)
        Stop(ExitStatus::Finished);
}

void MeterLogger::record(const core::RecordEntry &reading)
{
    try {
        record_.Record(reading);
    } catch (const platform::RecordError &e) {
        messages_.Say(QStringLiteral("cannot write to %1: %2").arg(e.Target, e.Reason));
        Stop(ExitStatus::RecordFailed);
    }
}

void MeterLogger::deviceLost(const QString &reason)
{
    messages_.Say(QStringLiteral("the device went away: %1").arg(reason));
    Stop(ExitStatus::DeviceLost);
}

void MeterLogger::showProgress()
{
    messages_.Progress(QStringLiteral("%1 readings in %2 s; last: %3")
                           .arg(readings_)
                           .arg(running_.elapsed() / 1000)
                           .arg(lastReading_.isEmpty() ? QStringLiteral("none") : lastReading_));
}

} // namespace meterlog
