#pragma once

// The window library (meter_window): the window base both meters share, its small controls,
// its context menu and what it offers (trend, recording, copying, publishing) and the marks
// that show them. It uses core/, serial/, record/, publish/, trend/, shell/ and Qt Widgets;
// only the two window programs (unimeter/, quadmeter/) use it.

#include "core/exchange.h"
#include "core/lost_replies.h"
#include "core/record_line.h"
#include "core/reply_pairing.h"
#include "record/record_clock.h"
#include "serial/vacomm.h"
#include "shell/application.h"
#include "window/activity_marks.h"
#include "window/port_list.h"
#include "window/window_publishing.h"
#include "window/window_readings.h"
#include "window/window_recording.h"

#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform
{

namespace mqtt
{
class MqttPublisher;
}

// The window's own box for a port that cannot be opened.
struct OpenFailureBox {
    QString text;
    QString caption;
    BoxIcon icon;
};

// What the two meter windows share: the port list, the connect button, the serial component and
// the poll timer, with the handlers that pick the port, connect and disconnect, and take a lost
// device back to disconnected. Each window creates these components among its own, in its own
// order, and keeps what is its own: the order of its connect and disconnect steps, its poll and
// what becomes of its exchange across a connection.
//
// Every completed exchange whose two bytes were each the board's sole answer to the one request
// then outstanding is one reading, raised as ReadingTaken once the window has shown it; whatever
// else is done with the readings (the recording, for one) listens to that. Any other completed
// exchange (a late byte taken for the reply now due, when the window's thread stalled past a
// tick) is dropped: the gauge keeps its last true value, and ReadingDropped tells it.
class TMeterForm : public QWidget
{
    Q_OBJECT
  public:
    ~TMeterForm() override;

    platform::TPortList *Puerto = nullptr;
    QPushButton *Boton1 = nullptr;
    platform::TVaComm *PuertoCom = nullptr;
    QTimer *Timer1 = nullptr;
    // The context menu and what it offers (trend, recording, copying the reading).
    platform::WindowReadings *Readings = nullptr;
    // The marks that the window records or publishes; none before placeActivityMarks.
    platform::ActivityMarks *Marks = nullptr;

    // Connection state: whether a click connects or disconnects, and the outcome of an open.
    std::uint8_t Connected = 0;
    std::uint8_t OpenFailed = 0;

    void PuertoChange();
    // Connects, or disconnects while connected. A port that cannot be opened (EVaCommError) is
    // shown in the window's own box instead of the component's message; anything else is no
    // "port not available" and goes to the standard error display.
    void Boton1Click();
    virtual void Timer1Timer() = 0;
    virtual void PuertoComRxChar(int Count) = 0;
    // The component has closed the lost device already: the window goes back to disconnected as
    // a disconnect leaves it (polling stops) and says once what happened.
    void PuertoComDeviceLost(const QString &reason);

    // From now on every completed reading is appended to the CSV file at path (a failure is
    // shown once, and the window goes on without recording).
    void RecordTo(const QString &path);
    // Opens the trend window, or raises it when open.
    void ShowTrend();
    // From now on every completed reading is also published to the MQTT broker of options. The
    // broker's trouble and a refused login are said on standard error, never in a box, and the
    // window goes on measuring and recording whatever the broker does. Nothing while the window
    // publishes already; the menu stops it.
    void PublishTo(const mqtt::PublishOptions &options);
    // The publisher while publishing, else none.
    mqtt::MqttPublisher *Publisher() const { return publishing_.Publisher(); }
    // METER_MQTT_PASSWORD as the program found it: the login for publishing from the menu.
    void KeepEnvironmentPassword(std::optional<QByteArray> password);

  signals:
    // One completed exchange: the moment, the input (core::NoInput for the single channel), the
    // raw reading and its volts.
    void ReadingTaken(const core::RecordEntry &reading);
    // A completed exchange that was not the board's own reading, left out.
    void ReadingDropped();

  protected:
    TMeterForm(OpenFailureBox openFailure, QWidget *parent);

    // A fixed-size window at its place, with the given title and icon, the design font and
    // the button face colour behind its controls.
    void setUpWindow(const QString &title, QRect place, bool minimizable, const QIcon &icon);
    // The port drop-down as both windows show it: its place, the text it starts with, bold
    // Arial, black text, a hand cursor, and each item's device as its tooltip.
    void createPortList(QRect place, const QString &text);
    // The serial component and a stopped poll timer (precise: a coarse one can tick early).
    void createPortAndTimer(const VaCommSettings &settings, std::chrono::milliseconds interval);
    // Binds the components to the handlers (nothing a handler raises leaves it) and gives the
    // window its context menu, with a trend of these curves.
    void wireHandlers(std::vector<trend::TrendCurve> trendCurves);

    // The marks of recording and publishing at these corners of a free spot, after wireHandlers.
    void placeActivityMarks(QPoint recordingAt, QPoint publishingAt);

    // The poll tick: the exchange's request goes out, and is owed its reply.
    void poll(core::Exchange &exchange);
    // Bytes arrived: what the exchange completes with them when it is the board's own reading
    // (else none, and ReadingDropped for a completed one).
    std::optional<core::Taken> boardReading(core::Exchange &exchange);
    // Raises ReadingTaken for a reading the window's exchange completed, stamped with the time.
    void announceReading(const core::Taken &taken);

    // The window's own steps once the port is open, and its whole disconnect.
    virtual void showConnected() = 0;
    virtual void disconnectFromBoard() = 0;

  private:
    // The port opens or closes: whatever the board still owed goes with it.
    void forgetOwedReplies();

    OpenFailureBox openFailure_;
    core::ReplyPairing pairing_;
    core::LostReplies lostReplies_;
    RecordClock clock_;
    WindowRecording recording_;
    WindowPublishing publishing_;
};

} // namespace platform
