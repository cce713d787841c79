#pragma once

#include "core/record_line.h"
#include "publish/outgoing_queue.h"
#include "publish/publish_options.h"
#include "publish/retry_delay.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace platform::mqtt
{

// A broker that hears nothing from a publisher for 1.5 times this takes it as gone and
// publishes its "offline" will; the publisher pings when it has nothing else to say.
inline constexpr std::chrono::seconds PublisherKeepAlive{10};

// What the publisher's owner may read at any time from its own thread.
struct SessionCounters {
    std::atomic<std::size_t> waiting{0};   // readings not yet confirmed by the broker
    std::atomic<std::uint64_t> dropped{0}; // the oldest, dropped past the queue's bound
    std::atomic<std::uint64_t> taken{0};   // readings the session has had from its owner
};

// One broker connection and the readings owed to it, driven by libmosquitto on the thread this
// object lives in (its socket on QSocketNotifiers, its housekeeping on a QTimer). Every call
// into libmosquitto happens on that thread, so the library needs no locks of its own; the
// caller's thread talks to it only through queued calls and signals. Connection attempts
// resolve the host name synchronously inside libmosquitto, which is why this is not the
// caller's thread.
class BrokerSession : public QObject
{
    Q_OBJECT

  public:
    enum class State { Connecting, Online, Waiting, Refused, Stopped };
    Q_ENUM(State)

    BrokerSession(PublishOptions options, std::size_t capacity,
                  std::shared_ptr<SessionCounters> counters);
    ~BrokerSession() override;

    // All on the session's thread.
    // What the line of a refused login says follows it (default "not publishing").
    void SetRefusalOutcome(const QString &text);
    void Start();
    void Enqueue(const core::RecordEntry &reading);
    // Lets what waits go out, then publishes "offline"; allows bound for all of it to be
    // confirmed, disconnects, then emits Finished.
    void Stop(std::chrono::milliseconds bound);

  signals:
    void StateChanged(platform::mqtt::BrokerSession::State state);
    void Said(const QString &line);
    void LoginRefused(const QString &reason);
    void Finished();

  private:
    // What libmosquitto's callbacks tell, kept until the call that made them returns: a
    // callback must never tear down the client that is calling it.
    struct Events {
        std::optional<int> connack;
        bool disconnected = false;
        std::vector<int> published;
        QString tlsProblem;
        bool homeAssistantOnline = false;
    };

    void attempt();
    void configure();
    void readable();
    void writable();
    void housekeeping();
    void connectTimedOut();
    // After each call into libmosquitto: its result and what its callbacks said.
    void settle(int result, int systemError);
    void connected();
    void refused(int code);
    void ended(const QString &reason);
    void teardown(bool sayGoodbye);
    void sendWaiting();
    void publishOfflineWhenDone();
    // Home Assistant's discovery configuration of one input, of every input published so far,
    // and again for a Home Assistant that says it has (re)started.
    void announce(int input);
    void announceAll();
    void homeAssistantOnline();
    void announceAgainIfAsked();
    void updateWriteInterest();
    void setState(State state);
    void say(const QString &text);
    void updateCounters();
    void finishStop();

    static void onConnect(mosquitto *client, void *self, int code);
    static void onDisconnect(mosquitto *client, void *self, int code);
    static void onPublish(mosquitto *client, void *self, int id);
    static void onLog(mosquitto *client, void *self, int level, const char *text);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message);

    PublishOptions options_;
    QByteArray prefix_;
    OutgoingQueue queue_;
    std::shared_ptr<SessionCounters> counters_;

    mosquitto *client_ = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer housekeepingTimer_;
    QTimer connectTimer_;
    QTimer retryTimer_;
    QTimer stopTimer_;
    QTimer announceAgainTimer_;
    Events events_;
    int connectErrno_ = 0;
    QString refusalOutcome_ = QStringLiteral("not publishing");

    State state_ = State::Connecting;
    bool online_ = false;
    bool troubleSaid_ = false;  // since the last good connection
    bool droppingSaid_ = false; // since the last good connection
    std::uint64_t droppedBeforeTrouble_ = 0;
    int failures_ = 0; // attempts failed in a row
    RetryWaits retryWaits_;
    bool stopping_ = false;
    bool finished_ = false;
    std::optional<int> offlineId_;
    bool offlineConfirmed_ = false;
    // The inputs published so far (as ReadingTopic numbers them, -1 for "reading"), each
    // announced to Home Assistant; and a "homeassistant/status" online that came too soon after
    // the last announcement to be answered at once.
    std::set<int> announcedInputs_;
    bool announceAgain_ = false;
};

} // namespace platform::mqtt
