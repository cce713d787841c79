#pragma once

#include "answer_watch.h"
#include "four_channel_exchange.h"
#include "messages.h"
#include "options.h"
#include "reading_recorder.h"
#include "reply_pairing.h"
#include "single_channel_exchange.h"
#include "vacomm.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace meterlog
{

// One logging run: the meters' own exchange with the board on the meters' serial component,
// every completed reading a line of the record, until the count or the time is reached, the
// run is stopped, or the device goes away.
class MeterLogger : public QObject
{
    Q_OBJECT
  public:
    MeterLogger(const LogOptions &options, platform::ReadingRecorder &record, Messages &messages);
    ~MeterLogger() override;

    // Opens the port, picks the input of --single --input, and starts polling. Throws
    // platform::EVaCommError when the port cannot be opened, its message the line that says
    // why and what to do; nothing is polled then.
    void Start();
    // Ends the run: no more requests, the port closed, then Finished(status). Only the first
    // call counts. A run that ends as it should but has recorded nothing says why and ends
    // with ExitStatus::NoReadings.
    void Stop(int status);

    // Why a run recorded nothing, with the board's port and device.
    QString NothingRecordedMessage() const;

  signals:
    void Finished(int status);

  private:
    void tick();
    void arrival();
    void completed(int input, float volts, bool trusted);
    void deviceLost(const QString &reason);
    void showProgress();
    void checkEnd();

    LogOptions options_;
    platform::ReadingRecorder &record_;
    Messages &messages_;
    platform::TVaComm comm_;
    std::unique_ptr<core::SingleChannelExchange> single_;
    std::unique_ptr<core::FourChannelExchange> four_;
    QTimer poll_;
    QTimer progress_;
    QTimer endTimer_;
    QDeadlineTimer end_ = QDeadlineTimer::Forever;
    QElapsedTimer running_;
    AnswerWatch answers_;
    long long readings_ = 0;
    long long requests_ = 0;
    long long leftOut_ = 0;
    QString board_; // "COM1 (/dev/ttyACM0)", or the device given, for every message
    ReplyPairing pairing_;
    bool lowTrusted_ = false;
    int leftOutInARow_ = 0;
    bool slowSaid_ = false;
    QString lastReading_;
    bool stopped_ = false;
};

} // namespace meterlog
