#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

struct mosquitto;
struct mosquitto_message;

// An MQTT client of the test's own on the broker's loopback port (libmosquitto on its own
// thread): publishes at QoS 1 and waits for the broker's confirmations, and collects what its
// subscriptions bring. Anything a hostile publisher would send, it sends.
class TestClient
{
  public:
    TestClient(quint16 port, const QByteArray &user = {}, const QByteArray &password = {});
    ~TestClient();
    TestClient(const TestClient &) = delete;
    TestClient &operator=(const TestClient &) = delete;

    // The CONNACK code (0: accepted), -1 when none came.
    int WaitConnected();
    // Publishes and waits until the broker has confirmed every message so far.
    bool Publish(const QByteArray &topic, const QByteArray &payload, bool retain = false);
    bool PublishAll(const std::vector<std::pair<QByteArray, QByteArray>> &messages);
    // Subscribes and waits for the broker's answer.
    bool Subscribe(const QByteArray &filter);
    QList<QByteArray> Topics() const;

  private:
    bool waitConfirmed();
    static void onConnect(mosquitto *, void *self, int code);
    static void onPublish(mosquitto *, void *self, int id);
    static void onSubscribe(mosquitto *, void *self, int id, int, const int *);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);

    mosquitto *client_ = nullptr;
    std::atomic<int> connack_{-1};
    mutable std::mutex mutex_;
    std::set<int> unconfirmed_;
    std::set<int> unanswered_;
    QList<QByteArray> topics_;
};
