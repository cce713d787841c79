#pragma once

#include "core/four_channel_exchange.h"
#include "core/single_channel_exchange.h"
#include "meterlog/answer_watch.h"
#include "meterlog/device_return.h"
#include "meterlog/messages.h"
#include "meterlog/options.h"
#include "meterlog/reply_pairing.h"
#include "meterlog/request_schedule.h"
#include "platform/readings/reading_recorder.h"
#include "platform/serial/vacomm.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace meterlog
{

// One logging run: the meters' own exchange with the board on the meters' serial component,
// every completed reading a line of the record, until the count or the time is reached, the
// run is stopped, or the device goes away. With --reconnect a device that goes away is waited
// for and opened again, and the run goes on into the same record.
class MeterLogger : public QObject
{
    Q_OBJECT
  public:
    MeterLogger(const LogOptions &options, platform::ReadingRecorder &record, Messages &messages);
    ~MeterLogger() override;

    // Opens the port and starts polling. Throws platform::EVaCommError when the port cannot be
    // opened; nothing is polled then.
    void Start();
    // Ends the run: no more requests, the port closed, then Finished(status). Only the first
    // call counts.
    void Stop(int status);

  signals:
    void Finished(int status);

  private:
    void tick();
    void arrival();
    void completed(int input, float volts, bool trusted);
    void deviceLost(const QString &reason);
    void reopen();
    void resumeExchange();
    void showProgress();
    void checkEnd();

    LogOptions options_;
    platform::ReadingRecorder &record_;
    Messages &messages_;
    platform::TVaComm comm_;
    std::unique_ptr<core::SingleChannelExchange> single_;
    std::unique_ptr<core::FourChannelExchange> four_;
    RequestSchedule schedule_;
    DeviceReturn deviceReturn_;
    QString devicePath_;          // the device the run opened first, and opens again
    QElapsedTimer reopenFailing_; // since the device is back but cannot be opened
    bool reopenFailureSaid_ = false;
    QTimer progress_;
    QTimer endTimer_;
    QDeadlineTimer end_ = QDeadlineTimer::Forever;
    QElapsedTimer running_;
    AnswerWatch answers_;
    long long readings_ = 0;
    ReplyPairing pairing_;
    bool lowTrusted_ = false;
    int leftOutInARow_ = 0;
    bool slowSaid_ = false;
    QString lastReading_;
    bool stopped_ = false;
};

} // namespace meterlog
