#include "window/meter_form.h"

#include "publish/mqtt_publisher.h"
#include "serial/open_failure.h"
#include "serial/port_description.h"
#include "serial/port_names.h"
#include "window/fonts.h"
#include "window/pictures.h"

#include <QPalette>

#include <utility>

namespace platform
{

TMeterForm::TMeterForm(OpenFailureBox openFailure, QWidget *parent)
    : QWidget(parent), openFailure_(std::move(openFailure))
{
    connect(this, &TMeterForm::ReadingTaken, this, [this](const core::RecordEntry &reading) {
        recording_.Record(reading);
        publishing_.Publish(reading);
    });
}

TMeterForm::~TMeterForm()
{
    // The timer and the port outlive this body (they are children, deleted after it), so nothing
    // may reach the window's handlers any more; then the port closes. Nor may the controls:
    // deleting them can still make the port list report a change (its text loses the focus),
    // and by then this is no longer a window of ours.
    for (QObject *control : {static_cast<QObject *>(Puerto), static_cast<QObject *>(Boton1),
                             static_cast<QObject *>(Timer1)})
        if (control)
            control->disconnect(this);
    if (Timer1)
        Timer1->stop();
    if (PuertoCom) {
        PuertoCom->OnRxChar = nullptr;
        PuertoCom->OnDeviceLost = nullptr;
        PuertoCom->Close();
    }
    publishing_.Stop();
}

void TMeterForm::setUpWindow(const QString &title, QRect place, bool minimizable, const QIcon &icon)
{
    setWindowTitle(title);
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (minimizable)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowIcon(icon);
    setFixedSize(place.size());
    move(place.topLeft());
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11, false));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TMeterForm::createPortList(QRect place, const QString &text)
{
    Puerto = new TPortList(this);
    Puerto->setGeometry(place);
    Puerto->setEditText(text);
    Puerto->setMaxVisibleItems(8);
    Puerto->setFont(DesignFont(QStringLiteral("Arial"), 13, true));
    QPalette palette = Puerto->palette();
    palette.setColor(QPalette::Text, Qt::black);
    Puerto->setPalette(palette);
    Puerto->setCursor(Qt::PointingHandCursor);
    Puerto->SetDeviceDescriber(DescribePorts);
}

void TMeterForm::createPortAndTimer(const VaCommSettings &settings,
                                    std::chrono::milliseconds interval)
{
    PuertoCom = new TVaComm(this);
    PuertoCom->SetSettings(settings);
    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(interval);
    lostReplies_ = core::LostReplies(interval);
    publishing_.SetReadingPace(interval);
}

void TMeterForm::wireHandlers(std::vector<trend::TrendCurve> trendCurves)
{
    connect(Puerto, &TPortList::Change, this,
            [this] { Application::Guard([this] { PuertoChange(); }); });
    connect(Boton1, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { Boton1Click(); }); });
    connect(Timer1, &QTimer::timeout, this,
            [this] { Application::Guard([this] { Timer1Timer(); }); });
    // The component shows what its own handlers raise.
    PuertoCom->OnRxChar = [this](int count) { PuertoComRxChar(count); };
    PuertoCom->OnDeviceLost = [this](const QString &reason) { PuertoComDeviceLost(reason); };
    Readings = new WindowReadings(this, recording_, publishing_, std::move(trendCurves));
    connect(this, &TMeterForm::ReadingTaken, Readings, &WindowReadings::Take);
    connect(this, &TMeterForm::ReadingDropped, Readings, &WindowReadings::Dropped);
}

void TMeterForm::placeActivityMarks(QPoint recordingAt, QPoint publishingAt)
{
    Marks = new ActivityMarks(this, recordingAt, publishingAt);
    connect(Readings, &WindowReadings::RecordingChanged, Marks, &ActivityMarks::ShowRecording);
    Marks->ShowRecording(recording_.Path());
    connect(Readings, &WindowReadings::PublishingChanged, Marks, &ActivityMarks::FollowPublisher);
    Marks->FollowPublisher(publishing_.Publisher());
}

void TMeterForm::PuertoChange()
{
    Boton1->setEnabled(true);
    PuertoCom->SetPortNum(Puerto->ItemIndex() + 1);
}

void TMeterForm::Boton1Click()
{
    if (Connected == 1) {
        forgetOwedReplies();
        disconnectFromBoard();
        return;
    }
    try {
        PuertoCom->Open();
    } catch (const EVaCommError &e) {
        // The box is the window's own, with why and what to do under its text; a user who
        // started the program from a terminal reads the same there.
        Application::TellTerminal(QString::fromUtf8(e.what()));
        Application::ShowMessage(openFailure_.text, openFailure_.caption, openFailure_.icon,
                                 e.OpenFailure() ? OpenFailureAdvice(*e.OpenFailure()) : QString());
        OpenFailed = 1;
    }
    if (OpenFailed == 0) {
        forgetOwedReplies();
        showConnected();
    }
    OpenFailed = 0;
}

void TMeterForm::forgetOwedReplies()
{
    pairing_.Clear();
    lostReplies_.Reset();
}

void TMeterForm::poll(core::Exchange &exchange)
{
    // Requests go out on every tick whatever is owed, as the exchange has it; a board that has
    // lost what it owed would otherwise leave every later reading untrusted.
    if (lostReplies_.Lost(pairing_.Owed(), PuertoCom->InputWaiting(),
                          core::LostReplies::Clock::now()))
        pairing_.GiveUp();
    exchange.Tick();
    pairing_.Ticked(exchange);
    lostReplies_.Sent(core::LostReplies::Clock::now());
}

std::optional<core::Taken> TMeterForm::boardReading(core::Exchange &exchange)
{
    const core::Taken taken = exchange.Arrival();
    if (taken.what == core::Taken::What::LowByte)
        lostReplies_.Sent(core::LostReplies::Clock::now()); // the request for the high byte
    if (pairing_.Trusted(taken))
        return taken;
    if (taken.IsReading())
        emit ReadingDropped();
    return std::nullopt;
}

void TMeterForm::announceReading(const core::Taken &taken)
{
    const RecordClock::Now now = clock_.Read();
    emit ReadingTaken(core::RecordEntry{now.utcMilliseconds, now.utcOffsetMinutes, taken.input,
                                        taken.reading, taken.volts});
}

void TMeterForm::RecordTo(const QString &path)
{
    recording_.Start(path);
}

void TMeterForm::ShowTrend()
{
    Readings->ShowTrend();
}

void TMeterForm::PublishTo(const mqtt::PublishOptions &options)
{
    publishing_.Start(options);
}

void TMeterForm::KeepEnvironmentPassword(std::optional<QByteArray> password)
{
    publishing_.SetEnvironmentPassword(std::move(password));
}

void TMeterForm::PuertoComDeviceLost(const QString &reason)
{
    if (Connected == 1) {
        forgetOwedReplies();
        disconnectFromBoard();
    }
    Application::ShowException(EVaCommError(reason));
}

} // namespace platform
