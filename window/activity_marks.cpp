#include "window/activity_marks.h"

#include "publish/mqtt_publisher.h"
#include "window/activity_texts.h"
#include "window/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>

namespace platform
{

namespace
{

using State = mqtt::MqttPublisher::State;

// How often the words of a waiting publisher are brought up to date: a count a person reads.
constexpr std::chrono::milliseconds WaitingCountRefresh{1000};

// A recording dot, as on any recorder.
void paintRecording(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(215, 0, 0));
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
}

// A source and its waves: solid and green while the broker takes the readings, amber with a
// broken outer wave while they wait for it, grey and struck through once it refused the login.
// The shape tells the states apart without their colours.
void paintPublishing(QPainter &p, State state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const bool refused = state == State::Refused;
    const bool online = state == State::Online;
    const QColor tone = refused  ? QColor(100, 100, 100)
                        : online ? QColor(0, 130, 0)
                                 : QColor(205, 110, 0);
    const QPointF source(3.5, 12.5);
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    p.drawEllipse(source, 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    QPen wave(tone, 2.2, Qt::SolidLine, Qt::FlatCap);
    for (double radius : {6.5, 11.0}) {
        if (radius > 7 && !online && !refused)
            wave.setDashPattern({1.0, 0.8});
        p.setPen(wave);
        const QRectF round(source.x() - radius, source.y() - radius, 2 * radius, 2 * radius);
        p.drawArc(round, 0, 90 * 16);
    }
    if (refused) {
        p.setPen(QPen(QColor(200, 0, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 2), QPointF(14, 14));
    }
}

QLabel *makeMark(QWidget *window, QPoint at, const QString &name)
{
    auto *mark = new QLabel(window);
    mark->setGeometry(at.x(), at.y(), ActivityMarks::Side, ActivityMarks::Side);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setAccessibleName(name);
    mark->hide();
    return mark;
}

void setPicture(QLabel *mark, const IconPainter &paint)
{
    const QIcon icon = PaintedIcon(paint, ActivityMarks::Side);
    mark->setPixmap(
        icon.pixmap(QSize(ActivityMarks::Side, ActivityMarks::Side), mark->devicePixelRatioF()));
}

void setWords(QLabel *mark, const QString &words)
{
    if (mark->toolTip() == words)
        return;
    mark->setToolTip(words);
    mark->setAccessibleDescription(words);
}

} // namespace

ActivityMarks::ActivityMarks(QWidget *window, QPoint recordingAt, QPoint publishingAt)
    : QObject(window), recording_(makeMark(window, recordingAt, RecordingMarkName())),
      publishing_(makeMark(window, publishingAt, PublishingMarkName()))
{
    setPicture(recording_, paintRecording);
    waitingCount_.setInterval(WaitingCountRefresh);
    connect(&waitingCount_, &QTimer::timeout, this, &ActivityMarks::showPublishing);
}

void ActivityMarks::ShowRecording(const QString &path)
{
    setWords(recording_, path.isEmpty() ? QString() : RecordingMarkText(path));
    recording_->setVisible(!path.isEmpty());
}

void ActivityMarks::FollowPublisher(mqtt::MqttPublisher *publisher)
{
    if (publisher_)
        disconnect(publisher_, nullptr, this, nullptr);
    publisher_ = publisher;
    if (publisher)
        connect(publisher, &mqtt::MqttPublisher::StateChanged, this,
                &ActivityMarks::showPublishing);
    showPublishing();
}

void ActivityMarks::showPublishing()
{
    const State state = publisher_ ? publisher_->CurrentState() : State::Stopped;
    if (state == State::Stopped) {
        waitingCount_.stop();
        setWords(publishing_, {});
        publishing_->hide();
        return;
    }
    // Drawn afresh only when the state changes, not at every count.
    if (drawnState_ != int(state)) {
        drawnState_ = int(state);
        setPicture(publishing_, [state](QPainter &p) { paintPublishing(p, state); });
    }
    setWords(publishing_,
             PublishingMarkText(publisher_->Options().broker.Text(), state, publisher_->Waiting()));
    publishing_->show();
    if (state == State::Refused)
        waitingCount_.stop();
    else if (!waitingCount_.isActive())
        waitingCount_.start();
}

} // namespace platform
