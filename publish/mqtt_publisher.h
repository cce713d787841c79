#pragma once

// The publish library (meter_publish): readings sent to an MQTT broker, with the broker's URL
// and options, a bounded ordered queue and a libmosquitto session on a thread of its own. It
// uses core/ (the reading's JSON line), Qt Core, libmosquitto and OpenSSL; the windows, the
// shell's command line and meterlog use it, and it uses none of them.

#include "core/record_line.h"
#include "publish/broker_session.h"
#include "publish/publish_options.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

namespace platform::mqtt
{

// How many readings may wait for a broker that is away: ten minutes of the program's rate.
std::size_t QueueCapacityFor(std::chrono::milliseconds perReading);

// Publishes every reading to an MQTT broker: prefix/A0..prefix/A3 (prefix/reading when the
// input is not known), the payload the reading's JSON record line, and prefix/status retained
// "online" while connected, "offline" as the broker's last will and on a clean end.
//
// A broker in trouble never costs the caller anything: the connection lives on a thread of its
// own, so no name lookup, connection attempt or slow broker ever blocks the caller's thread.
// Readings wait in a bounded queue while the broker is away and go out in order once it is
// back; at QoS 1 a reading leaves the queue only when the broker confirms it, so a broker killed
// mid-flight loses none (those in flight go again: the broker may see one twice, never none).
// Trouble is said once per outage through the message sink (default: a line on standard error),
// never in a box; a refused login is said once and ends publishing, never the program.
//
// Use: construct with the options the command line gave and the queue capacity, optionally set
// the message sink, Start(), connect the reading event to Publish, Stop() before the end.
class MqttPublisher : public QObject
{
    Q_OBJECT

  public:
    using State = BrokerSession::State;
    using MessageSink = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds DefaultStopBound{2000};

    MqttPublisher(PublishOptions options, std::size_t capacity, QObject *parent = nullptr);
    // Stops, as Stop() with the default bound, when not stopped yet.
    ~MqttPublisher() override;

    // Where the publisher's messages go: one English line each, without a line break.
    void SetMessageSink(MessageSink sink);
    // Before Start(): what the line of a refused login says comes of it, for a program that
    // ends then rather than going on without publishing (default "not publishing").
    void SetRefusalOutcome(const QString &text);
    void Start();
    // Lets the readings still waiting go out, then publishes "offline", and disconnects once
    // the broker has confirmed it or after bound, whichever comes first. Blocks for about that
    // bound at most; says how many readings could not be published, if any. A thread still
    // inside a host name lookup then is left behind (see abandoned_thread.h).
    void Stop(std::chrono::milliseconds bound = DefaultStopBound);

    State CurrentState() const { return state_; }
    // Readings not yet confirmed by the broker, and those dropped past the queue's bound.
    std::size_t Waiting() const { return counters_->waiting.load(); }
    std::uint64_t Dropped() const { return counters_->dropped.load(); }
    // After Stop(): readings that never reached the broker, dropped or still waiting at the end.
    std::uint64_t Unpublished() const { return unpublished_; }
    const PublishOptions &Options() const { return options_; }

  public slots:
    // One completed reading. Returns at once; ignored after a refused login or Stop().
    void Publish(const core::RecordEntry &reading);

  signals:
    void StateChanged(platform::mqtt::MqttPublisher::State state);
    // The broker turned the login down (bad user name or password, not authorised). Said once
    // through the sink as well; nothing is published from then on.
    void LoginRefused(const QString &reason);

  private:
    void stateChanged(State state);

    PublishOptions options_;
    std::shared_ptr<SessionCounters> counters_ = std::make_shared<SessionCounters>();
    QThread *thread_ = nullptr;
    BrokerSession *session_ = nullptr;
    MessageSink sink_;
    std::uint64_t handedOver_ = 0; // to the session's thread, by Publish
    std::uint64_t unpublished_ = 0;
    State state_ = State::Connecting;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace platform::mqtt
