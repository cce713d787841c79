#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

namespace platform
{

namespace mqtt
{
class MqttPublisher;
}

// Two small marks in a free corner of a meter window, each shown only while there is something
// to say: that the window records its readings (the file, as tooltip), and that it publishes
// them (a tone for the broker's state, and the state in words with the readings waiting for
// it). A user who started the window from the desktop menu sees no standard error: this is
// where a broker that went away shows. The marks take no keyboard focus and cover nothing the
// window places; assistive technology reads their name and the same words.
class ActivityMarks : public QObject
{
    Q_OBJECT
  public:
    // Side of each square mark, in pixels.
    static constexpr int Side = 16;

    // The marks' top-left corners on window.
    ActivityMarks(QWidget *window, QPoint recordingAt, QPoint publishingAt);

    QLabel *RecordingMark() const { return recording_; }
    QLabel *PublishingMark() const { return publishing_; }

    // The file being recorded to; empty: not recording.
    void ShowRecording(const QString &path);
    // From now on the publishing mark follows publisher (which outlives this or says Stopped).
    void FollowPublisher(mqtt::MqttPublisher *publisher);

  private:
    void showPublishing();

    QLabel *recording_;
    QLabel *publishing_;
    QPointer<mqtt::MqttPublisher> publisher_;
    std::optional<int> drawnState_;
    // While readings may wait for the broker, their count in the words is kept current.
    QTimer waitingCount_;
};

} // namespace platform
