#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

struct mosquitto;

struct ReceivedMessage {
    QByteArray topic;
    QByteArray payload;
    bool retained = false;
};

struct SubscriberSetup {
    QByteArray user; // empty: anonymous
    QByteArray password;
    // A session the broker keeps while this subscriber is away (clean session off, a fixed
    // client identifier, QoS 1): with a broker of durable sessions, nothing published while
    // the broker restarted is missed.
    bool durable = false;

    static SubscriberSetup Login(const QByteArray &user, const QByteArray &password)
    {
        SubscriberSetup setup;
        setup.user = user;
        setup.password = password;
        return setup;
    }
    static SubscriberSetup Durable()
    {
        SubscriberSetup setup;
        setup.durable = true;
        return setup;
    }
};

// A real MQTT client (libmosquitto on its own thread) that collects every message under its
// filter, reconnecting by itself when the broker goes and comes back. Tests wait for what it
// has collected with WaitUntil.
class MqttSubscriber
{
  public:
    MqttSubscriber(quint16 port, const QByteArray &filter, SubscriberSetup setup = {});
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber &) = delete;
    MqttSubscriber &operator=(const MqttSubscriber &) = delete;

    // Waits until the broker has confirmed the subscription.
    bool WaitSubscribed();
    std::vector<ReceivedMessage> Messages() const;
    // The payloads on one topic, in the order they came.
    std::vector<QByteArray> Payloads(const QByteArray &topic) const;
    std::size_t Count() const;

  private:
    static void onConnect(mosquitto *client, void *self, int code);
    static void onSubscribe(mosquitto *client, void *self, int id, int count, const int *qos);
    static void onMessage(mosquitto *client, void *self, const struct mosquitto_message *message);

    QByteArray filter_;
    SubscriberSetup setup_;
    mosquitto *client_ = nullptr;
    std::atomic<bool> subscribed_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedMessage> messages_;
};
