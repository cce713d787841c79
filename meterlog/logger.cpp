#include "meterlog/logger.h"

#include "core/four_channel_exchange.h"
#include "core/reading.h"
#include "core/single_channel_exchange.h"
#include "meterlog/exit_status.h"
#include "serial/open_failure.h"
#include "serial/port_names.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace meterlog
{

namespace
{

using namespace std::chrono_literals;
constexpr auto ProgressInterval = 1s;
// A device that is back but still cannot be opened after this long is worth a word (its
// permissions, or another program that holds it); shorter refusals are udev at work.
constexpr auto ReopenRefusedWarning = 10s;

} // namespace

MeterLogger::MeterLogger(const LogOptions &options, platform::ReadingRecorder &record,
                         Messages &messages)
    : options_(options), record_(record), messages_(messages), schedule_(options.Period()),
      sync_(LineSync::SilenceFor(options.Period()))
{
    platform::VaCommSettings settings;
    settings.PortNum = options_.port;
    if (!options_.device.isEmpty())
        settings.Device = QFile::encodeName(options_.device);
    else if (options_.ports)
        settings.Device =
            platform::PortDevice(options_.port, QFile::encodeName(*options_.ports), {});
    comm_.SetSettings(settings);

    exchange_ = makeExchange();
    connect(this, &MeterLogger::ReadingTaken, this, &MeterLogger::record);

    connect(&schedule_, &RequestSchedule::RequestDue, this, &MeterLogger::tick);
    connect(&deviceReturn_, &DeviceReturn::Present, this, &MeterLogger::reopen);
    syncCheck_.setSingleShot(true);
    syncCheck_.setTimerType(Qt::PreciseTimer);
    connect(&syncCheck_, &QTimer::timeout, this, &MeterLogger::syncCheck);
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

std::unique_ptr<core::Exchange> MeterLogger::makeExchange()
{
    if (options_.single)
        return std::make_unique<core::SingleChannelExchange>(comm_);
    auto four = std::make_unique<core::FourChannelExchange>(comm_);
    four->SetInputs(options_.inputs);
    return four;
}

void MeterLogger::pickInput()
{
    // The single-channel exchange never names an input: the board answers for the one picked
    // last, so picking it once makes the record know it.
    if (options_.single && options_.input)
        comm_.WriteChar(*options_.input);
}

void MeterLogger::Start()
{
    // A device given by its path has no port number to go by.
    const QString portName =
        options_.device.isEmpty() ? QStringLiteral("COM%1").arg(options_.port) : QString();
    // A list without this port's entry names no device; the detected ports must not stand in.
    if (options_.ports && comm_.Settings().Device.isEmpty()) {
        platform::OpenFailureFacts facts;
        facts.portName = portName;
        facts.portNumber = options_.port;
        facts.portsListed = true;
        facts.portList = *options_.ports;
        throw platform::EVaCommError(platform::OpenFailureLine(facts));
    }
    devicePath_ = comm_.DevicePath();
    try {
        comm_.Open();
    } catch (const platform::EVaCommError &e) {
        if (!e.OpenFailure())
            throw;
        platform::OpenFailureFacts facts = *e.OpenFailure();
        facts.portName = portName;
        throw platform::EVaCommError(platform::OpenFailureLine(facts));
    }
    board_ = platform::PortPlace(portName, comm_.DevicePath());
    pickInput();
    running_.start();
    if (options_.duration) {
        end_ = QDeadlineTimer(*options_.duration, Qt::PreciseTimer);
        checkEnd();
        if (stopped_)
            return;
    }
    schedule_.Start();
    if (messages_.ShowsProgress())
        progress_.start();
}

void MeterLogger::Stop(int status)
{
    if (stopped_)
        return;
    stopped_ = true;
    // A run that recorded nothing has not done what it was started for, whatever ended it.
    if (status == ExitStatus::Finished && readings_ == 0) {
        messages_.Say(NothingRecordedMessage());
        status = ExitStatus::NoReadings;
    }
    schedule_.Stop();
    deviceReturn_.Stop();
    syncCheck_.stop();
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
    if (stopped_ || !comm_.Active())
        return;
    const auto now = LineSync::Clock::now();
    switch (sync_.RequestDue(pairing_.Owed(), comm_.InputWaiting(), now)) {
    case LineSync::Request::Hold:
        return;
    case LineSync::Request::SendAfterLoss:
        backToStep();
        break;
    case LineSync::Request::Send:
        break;
    }
    ++requests_;
    if (answers_.Request() == AnswerWatch::Change::StoppedAnswering)
        messages_.Say(QStringLiteral("the board on %1 has not answered %2 requests in a row; "
                                     "still asking")
                          .arg(board_)
                          .arg(AnswerWatch::MissedInARow));
    exchange_->Tick();
    sync_.Sent(now);
    pairing_.Ticked(*exchange_);
}

void MeterLogger::backToStep()
{
    // What the board owed is lost, and so is any byte the exchange took for part of it.
    pairing_.Clear();
    exchange_->Resynchronise();
}

void MeterLogger::armSyncCheck()
{
    const auto wait = sync_.NextCheck() - LineSync::Clock::now();
    syncCheck_.start(
        std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(wait)));
}

void MeterLogger::syncCheck()
{
    if (stopped_ || !comm_.Active() || !sync_.Holding())
        return;
    switch (sync_.QuietCheck(comm_.InputWaiting(), LineSync::Clock::now())) {
    case LineSync::Quiet::Wait:
        armSyncCheck();
        return;
    case LineSync::Quiet::InStepAgain:
        break;
    case LineSync::Quiet::ResumeAfterLoss:
        backToStep();
        break;
    }
    if (!stopped_)
        schedule_.ReadingComplete();
}

void MeterLogger::arrival()
{
    if (!sync_.Arrival(LineSync::Clock::now())) {
        // Out of step: these bytes answer nothing that can be told.
        comm_.ReadText();
        armSyncCheck();
        return;
    }
    // The low byte (the exchange has then sent 0xFF), a completed reading, or nothing at all.
    const core::Taken taken = exchange_->Arrival();
    const bool trusted = pairing_.Trusted(taken);
    if (taken.IsReading())
        completed(taken, trusted);
}

void MeterLogger::completed(const core::Taken &reading, bool trusted)
{
    // With --single --input the board answers for the input picked at connect.
    const int input = options_.single && options_.input ? int(*options_.input) : reading.input;
    if (answers_.Reading() == AnswerWatch::Change::AnswersAgain)
        messages_.Say(QStringLiteral("the board on %1 answers again").arg(board_));
    const platform::RecordClock::Now now = clock_.Read();
    // The first reading after a loss only tests whether the line is in step again.
    if (!sync_.Completed(LineSync::Clock::now())) {
        armSyncCheck();
        return;
    }
    // At period 0 the next request goes out first, trusted reading or not, so that the line
    // works while the record is written; not after the last reading of --count.
    if (!(trusted && options_.count && readings_ + 1 >= *options_.count))
        schedule_.ReadingComplete();
    // The meters show a reading of two replies for a moment; a record would keep it for good.
    if (!trusted) {
        ++leftOut_;
        if (++leftOutInARow_ == 10 && !slowSaid_) {
            slowSaid_ = true;
            messages_.Say(
                schedule_.AsFastAsAnswered()
                    ? QStringLiteral("readings left out: the board on %1 answers later than %2 ms")
                          .arg(board_)
                          .arg(RequestSchedule::ReplyWait.count())
                    : QStringLiteral("readings left out: the board on %1 answers later than the "
                                     "period (a longer --period helps)")
                          .arg(board_));
        }
        return;
    }
    leftOutInARow_ = 0;
    take(core::RecordEntry{now.utcMilliseconds, now.utcOffsetMinutes, input, reading.reading,
                           reading.volts});
}

void MeterLogger::take(const core::RecordEntry &reading)
{
    emit ReadingTaken(reading);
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

void MeterLogger::deviceLost(const QString &)
{
    // The component's reason is the windows' text; the system's own words go in this one.
    if (!options_.reconnect) {
        messages_.Say(
            QStringLiteral("the board on %1 went away: %2").arg(board_, comm_.LossCause()));
        Stop(ExitStatus::DeviceLost);
        return;
    }
    messages_.Say(QStringLiteral("the board on %1 went away: %2; waiting for %3 to come back")
                      .arg(board_, comm_.LossCause(), devicePath_));
    schedule_.Stop();
    syncCheck_.stop();
    reopenFailing_.invalidate();
    reopenFailureSaid_ = false;
    deviceReturn_.Watch(devicePath_);
}

void MeterLogger::reopen()
{
    if (stopped_ || comm_.Active())
        return;
    // The same device again, even where a port number found it: another device may hold that
    // number by now.
    platform::VaCommSettings settings = comm_.Settings();
    settings.Device = QFile::encodeName(devicePath_);
    comm_.SetSettings(settings);
    try {
        comm_.Open();
    } catch (const std::exception &e) {
        if (!reopenFailing_.isValid())
            reopenFailing_.start();
        if (!reopenFailureSaid_ &&
            std::chrono::milliseconds(reopenFailing_.elapsed()) >= ReopenRefusedWarning) {
            reopenFailureSaid_ = true;
            messages_.Say(QStringLiteral("the board on %1 is back but cannot be opened: %2; "
                                         "still trying")
                              .arg(board_, QString::fromUtf8(e.what())));
        }
        return;
    }
    deviceReturn_.Stop();
    messages_.Say(QStringLiteral("the board on %1 is back; logging again").arg(board_));
    // A board that comes back knows nothing of the exchange it was in: a fresh one, with the
    // input picked again, and none of the replies the old connection still owed.
    exchange_ = makeExchange();
    pairing_ = core::ReplyPairing();
    sync_ = LineSync(LineSync::SilenceFor(options_.Period()));
    answers_ = AnswerWatch();
    pickInput();
    schedule_.Start();
}

QString MeterLogger::NothingRecordedMessage() const
{
    if (requests_ == 0)
        return QStringLiteral("no reading recorded: the run ended before the first request to "
                              "the board on %1")
            .arg(board_);
    if (leftOut_ > 0)
        return QStringLiteral("no reading recorded: the board on %1 answered, but always later "
                              "than the period (a longer --period helps)")
            .arg(board_);
    return QStringLiteral("no reading recorded: nothing on %1 answered %2 request(s); is the "
                          "board on that port, with its firmware running?")
        .arg(board_)
        .arg(requests_);
}

void MeterLogger::showProgress()
{
    messages_.Progress(QStringLiteral("%1 readings in %2 s; last: %3")
                           .arg(readings_)
                           .arg(running_.elapsed() / 1000)
                           .arg(lastReading_.isEmpty() ? QStringLiteral("none") : lastReading_));
}

} // namespace meterlog
