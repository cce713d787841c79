#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

// What the lab's subscriber got: the topic, the payload, and when it arrived (milliseconds since
// 1970, UTC, to the microsecond).
struct LabMessage {
    QByteArray topic;
    QByteArray payload;
    double arrivedMs = 0;
};

// The lab's subscriber: a dashboard or database would subscribe the same way. One MQTT client
// on a thread of its own with a session the broker keeps while it is away (clean session off,
// QoS 1), so that nothing published while it reconnects after a broker restart is missed.
class LabSubscriber
{
  public:
    LabSubscriber(quint16 port, const QByteArray &filter);
    ~LabSubscriber();
    LabSubscriber(const LabSubscriber &) = delete;
    LabSubscriber &operator=(const LabSubscriber &) = delete;

    bool Subscribed() const { return subscribed_.load(); }
    std::size_t Count() const;
    std::vector<LabMessage> Take();

  private:
    static void onConnect(mosquitto *client, void *self, int code);
    static void onSubscribe(mosquitto *client, void *self, int id, int count, const int *qos);
    static void onMessage(mosquitto *client, void *self, const mosquitto_message *message);

    QByteArray filter_;
    mosquitto *client_ = nullptr;
    std::atomic<bool> subscribed_{false};
    mutable std::mutex mutex_;
    std::vector<LabMessage> messages_;
};
