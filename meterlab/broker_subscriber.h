#pragma once

#include "meterlab/message_inbox.h"
#include "publish/publish_options.h"
#include "publish/retry_delay.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace lab
{

// meterlab's one MQTT client: every message under the prefix at QoS 1, into the inbox. A
// persistent session (clean session off, a client id kept across runs), so that what the
// benches publish while meterlab or its connection is away waits in the broker. libmosquitto
// runs on a thread of its own, every call into it there; reconnects follow the publishers'
// waits with jitter. What it has to say comes out as signals on the owner's thread.
class BrokerSubscriber : public QObject
{
    Q_OBJECT

  public:
    BrokerSubscriber(platform::mqtt::PublishOptions options, QByteArray clientId,
                     MessageInbox &inbox);
    ~BrokerSubscriber() override;

    // Before Start: what the first subscription brings retained (the benches' statuses, and
    // anything else left under the prefix) is cleared in the broker, an empty retained message
    // each, so that an earlier lesson's benches stay away.
    void ClearRetained() { clearRetained_ = true; }
    void Start();
    // Ends the session with a goodbye (the broker keeps it) and joins the thread.
    void Stop();

  signals:
    void Said(const QString &line);
    void Subscribed();
    void LoginRefused(const QString &reason);

  private:
    void run();
    // Waits before the next attempt; false when stopping.
    bool waitToRetry();
    void trouble(const QString &reason);
    QString endpoint() const;

    static void onConnect(mosquitto *client, void *self, int code);
    static void onSubscribe(mosquitto *client, void *self, int id, int count, const int *qos);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message);

    platform::mqtt::PublishOptions options_;
    QByteArray clientId_;
    QByteArray filter_;
    MessageInbox &inbox_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex waitMutex_;
    std::condition_variable waitCondition_;

    // The thread's own.
    mosquitto *client_ = nullptr;
    int connack_ = -1; // the last CONNACK's code, -1 while none came
    bool online_ = false;
    bool clearRetained_ = false; // until the first connection ends
    bool troubleSaid_ = false;
    int failures_ = 0;
    platform::mqtt::RetryWaits retryWaits_;
};

} // namespace lab
