#include "meterlog/logger.h"

#include "core/reading.h"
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
// A device that is back but still cannot be opened after this long is worth a word (its
// permissions, or another program that holds it); shorter refusals are udev at work.
constexpr auto ReopenRefusedWarning = 10s;

} // namespace

MeterLogger::MeterLogger(const LogOptions &options, platform::ReadingRecorder &record,
                         Messages &messages)
    : options_(options), record_(record), messages_(messages), schedule_(options.Period())
{
    platform::VaCommSettings settings;
    settings.PortNum = options_.port;
    if (!options_.device.isEmpty())
        settings.Device = QFile::encodeName(options_.device);
    else if (options_.ports)
        settings.Device =
            platform::PortDevice(options_.port, QFile::encodeName(*options_.ports), {});
    comm_.SetSettings(settings);

    if (options_.single) {
        single_ = std::make_unique<core::SingleChannelExchange>(comm_);
    } else {
        four_ = std::make_unique<core::FourChannelExchange>(comm_);
        four_->Channel = options_.inputs.front();
    }

    connect(&schedule_, &RequestSchedule::RequestDue, this, &MeterLogger::tick);
    connect(&deviceReturn_, &DeviceReturn::Present, this, &MeterLogger::reopen);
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
    devicePath_ = comm_.DevicePath();
    comm_.Open();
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
    schedule_.Stop();
    deviceReturn_.Stop();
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
    if (single_)
        single_->Tick();
    else
        four_->Tick();
    pairing_.Sent({ReplyPairing::Kind::Low, single_ ? core::NoInput : int(four_->Channel)});
}

void MeterLogger::arrival()
{
    // The step the exchange takes: the low byte (it then sends 0xFF), or the high byte. The
    // single-channel exchange reads nothing while idle.
    const std::uint8_t before = single_ ? single_->RxState : four_->RxState;
    const bool low = single_ ? before == 1 : before == 0;
    const bool high = single_ ? before == 2 : before == 1;
    // The input the exchange takes the byte for (the four-channel one moves on only after).
    const int input = single_ ? core::NoInput : int(four_->Channel);
    const auto took = [&](ReplyPairing::Kind kind) {
        return pairing_.Took((single_ ? single_->RxText : four_->RxText).size(), {kind, input});
    };
    if (single_) {
        const auto volts = single_->Arrival();
        if (low) {
            lowTrusted_ = took(ReplyPairing::Kind::Low);
            pairing_.Sent({ReplyPairing::Kind::High, input});
        }
        if (volts) {
            completed(core::NoInput, *volts, high && took(ReplyPairing::Kind::High) && lowTrusted_);
            if (!stopped_)
                schedule_.ReadingComplete();
        }
        return;
    }
    const auto reading = four_->Arrival();
    if (low) {
        lowTrusted_ = took(ReplyPairing::Kind::Low);
        pairing_.Sent({ReplyPairing::Kind::High, input});
    }
    if (reading) {
        const bool trusted = high && took(ReplyPairing::Kind::High) && lowTrusted_;
        // The exchange moves on to the next input; the list says which one that is.
        const auto &inputs = options_.inputs;
        const auto at = std::find(inputs.begin(), inputs.end(), reading->channel);
        four_->Channel =
            (at == inputs.end() || at + 1 == inputs.end()) ? inputs.front() : *(at + 1);
        completed(reading->channel, reading->volts, trusted);
        if (!stopped_)
            schedule_.ReadingComplete();
    }
}

void MeterLogger::completed(int input, float volts, bool trusted)
{
    if (answers_.Reading() == AnswerWatch::Change::AnswersAgain)
        messages_.Say(QStringLiteral("the board answers again"));
    // The meters show a reading of two replies for a moment; a record would keep it for good.
    if (!trusted) {
        if (++leftOutInARow_ == 10 && !slowSaid_) {
            slowSaid_ = true;
            messages_.Say(
                schedule_.AsFastAsAnswered()
                    ? QStringLiteral("readings left out: the board answers later than %1 ms")
                          .arg(RequestSchedule::ReplyWait.count())
                    : QStringLiteral("readings left out: the board answers later than the "
                                     "period (a longer --period helps)"));
        }
        return;
    }
    leftOutInARow_ = 0;
    const std::uint8_t high = single_ ? single_->HighByte : four_->HighByte;
    const std::uint8_t low = single_ ? single_->LowByte : four_->LowByte;
    try {
        record_.Record(input, core::ReadingOf(high, low), volts);
    } catch (const platform::RecordError &e) {
        messages_.Say(QStringLiteral("cannot write to %1: %2").arg(e.Target, e.Reason));
        Stop(ExitStatus::RecordFailed);
        return;
    }
    ++readings_;
    if (messages_.ShowsProgress())
        lastReading_ = (input < 0 ? QString() : QStringLiteral("A%1 ").arg(input)) +
                       QString::fromStdString(core::RecordVoltsText(volts)) + QStringLiteral(" V");
    if (options_.count && readings_ >= *options_.count)
        Stop(ExitStatus::Finished);
}

void MeterLogger::deviceLost(const QString &reason)
{
    if (!options_.reconnect) {
        messages_.Say(QStringLiteral("the device went away: %1").arg(reason));
        Stop(ExitStatus::DeviceLost);
        return;
    }
    messages_.Say(QStringLiteral("the device went away: %1; waiting for %2 to come back")
                      .arg(reason, devicePath_));
    schedule_.Stop();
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
            messages_.Say(QStringLiteral("%1 is back but cannot be opened: %2; still trying")
                              .arg(devicePath_, QString::fromUtf8(e.what())));
        }
        return;
    }
    deviceReturn_.Stop();
    messages_.Say(QStringLiteral("%1 is back; logging again").arg(devicePath_));
    resumeExchange();
    schedule_.Start();
}

void MeterLogger::resumeExchange()
{
    // A board that comes back knows nothing of the exchange it was in: start a fresh one, and
    // forget the replies the old connection still owed.
    if (single_) {
        single_->Reset();
    } else {
        four_->RxState = core::FourChannelExchange::LowByteDue;
        four_->Channel = options_.inputs.front();
    }
    pairing_ = ReplyPairing();
    answers_ = AnswerWatch();
}

void MeterLogger::showProgress()
{
    messages_.Progress(QStringLiteral("%1 readings in %2 s; last: %3")
                           .arg(readings_)
                           .arg(running_.elapsed() / 1000)
                           .arg(lastReading_.isEmpty() ? QStringLiteral("none") : lastReading_));
}

} // namespace meterlog
