#pragma once

#include "core/exchange.h"
#include "core/record_line.h"
#include "core/reply_pairing.h"
#include "meterlog/answer_watch.h"
#include "meterlog/device_return.h"
#include "meterlog/line_sync.h"
#include "meterlog/messages.h"
#include "meterlog/options.h"
#include "meterlog/request_schedule.h"
#include "record/reading_recorder.h"
#include "record/record_clock.h"
#include "serial/vacomm.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace meterlog
{

// One logging run: the meters' own exchange with the board on the meters' serial component,
// every trusted reading raised as ReadingTaken and written as a line of the record, until the
// count or the time is reached, the run is stopped, or the device goes away. With --reconnect a
// device that goes away is waited for and opened again, and the run goes on into the same
// record.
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
    // One completed exchange whose two bytes were the board's sole answers to their requests:
    // the moment, the input (core::NoInput with --single), the raw reading and its volts.
    void ReadingTaken(const core::RecordEntry &reading);
    void Finished(int status);

  private:
    void tick();
    void arrival();
    void completed(const core::Taken &reading, bool trusted);
    void take(const core::RecordEntry &reading);
    void backToStep();
    void armSyncCheck();
    void syncCheck();
    void record(const core::RecordEntry &reading);
    void deviceLost(const QString &reason);
    void reopen();
    std::unique_ptr<core::Exchange> makeExchange();
    void pickInput();
    void showProgress();
    void checkEnd();

    LogOptions options_;
    platform::ReadingRecorder &record_;
    Messages &messages_;
    platform::TVaComm comm_;
    std::unique_ptr<core::Exchange> exchange_;
    platform::RecordClock clock_;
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
    long long requests_ = 0;
    long long leftOut_ = 0;
    QString board_; // "COM1 (/dev/ttyACM0)", or the device given, for every message
    core::ReplyPairing pairing_;
    LineSync sync_;
    QTimer syncCheck_; // when the line may have been quiet long enough
    int leftOutInARow_ = 0;
    bool slowSaid_ = false;
    QString lastReading_;
    bool stopped_ = false;
};

} // namespace meterlog
