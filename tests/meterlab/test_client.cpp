#include "tests/meterlab/test_client.h"

#include "tests/support/event_wait.h"

#include <mosquitto.h>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

} // namespace

TestClient::TestClient(quint16 port, const QByteArray &user, const QByteArray &password)
{
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(client_, 0);
    if (!user.isEmpty())
        mosquitto_username_pw_set(client_, user.constData(), password.constData());
    mosquitto_connect_callback_set(client_, &TestClient::onConnect);
    mosquitto_publish_callback_set(client_, &TestClient::onPublish);
    mosquitto_subscribe_callback_set(client_, &TestClient::onSubscribe);
    mosquitto_message_callback_set(client_, &TestClient::onMessage);
    mosquitto_connect_async(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
}

TestClient::~TestClient()
{
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

int TestClient::WaitConnected()
{
    WaitUntil([&] { return connack_ >= 0; }, Bound);
    return connack_;
}

bool TestClient::Publish(const QByteArray &topic, const QByteArray &payload, bool retain)
{
    int id = 0;
    {
        std::lock_guard lock(mutex_);
        if (mosquitto_publish(client_, &id, topic.constData(), int(payload.size()),
                              payload.constData(), 1, retain) != MOSQ_ERR_SUCCESS)
            return false;
        unconfirmed_.insert(id);
    }
    return waitConfirmed();
}

bool TestClient::PublishAll(const std::vector<std::pair<QByteArray, QByteArray>> &messages)
{
    for (const auto &[topic, payload] : messages) {
        int id = 0;
        std::lock_guard lock(mutex_);
        if (mosquitto_publish(client_, &id, topic.constData(), int(payload.size()),
                              payload.constData(), 1, false) != MOSQ_ERR_SUCCESS)
            return false;
        unconfirmed_.insert(id);
    }
    return waitConfirmed();
}

bool TestClient::waitConfirmed()
{
    return WaitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            return unconfirmed_.empty();
        },
        Bound);
}

bool TestClient::Subscribe(const QByteArray &filter)
{
    {
        std::lock_guard lock(mutex_);
        int id = 0;
        if (mosquitto_subscribe(client_, &id, filter.constData(), 1) != MOSQ_ERR_SUCCESS)
            return false;
        unanswered_.insert(id);
    }
    return WaitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            return unanswered_.empty();
        },
        Bound);
}

QList<QByteArray> TestClient::Topics() const
{
    std::lock_guard lock(mutex_);
    return topics_;
}

void TestClient::onConnect(mosquitto *, void *self, int code)
{
    static_cast<TestClient *>(self)->connack_ = code;
}

void TestClient::onPublish(mosquitto *, void *self, int id)
{
    auto *client = static_cast<TestClient *>(self);
    std::lock_guard lock(client->mutex_);
    client->unconfirmed_.erase(id);
}

void TestClient::onSubscribe(mosquitto *, void *self, int id, int, const int *)
{
    auto *client = static_cast<TestClient *>(self);
    std::lock_guard lock(client->mutex_);
    client->unanswered_.erase(id);
}

void TestClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<TestClient *>(self);
    std::lock_guard lock(client->mutex_);
    client->topics_.append(QByteArray(message->topic));
}
