/*
 * Keeps a libmosquitto client connected on the library's own network thread and collects what it
 * receives. The callbacks run on that thread while the test's thread reads, so messages_ is
 * touched only under mutex_, and subscribed_ carries the news that the broker acknowledged the
 * subscription. Readers get copies, which later arrivals do not change.
 */
#include "tests/support/mqtt_subscriber.h"

#include "tests/support/event_wait.h"

#include <QAtomicInt>

#include <mosquitto.h>

namespace
{

QByteArray nextClientId()
{
    static QAtomicInt counter;
    // The process id and counter keep ids apart, since a broker drops a client when another
    // connects with its id. In process 4242 the first is "meters-test-watcher-4242-0".
    return "meters-test-watcher-" + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(counter.fetchAndAddRelaxed(1));
}

} // namespace

MqttSubscriber::MqttSubscriber(quint16 port, const QByteArray &filter, SubscriberSetup setup)
    : filter_(filter), setup_(std::move(setup))
{
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised);
    const QByteArray id = nextClientId();
    // The argument asks for a clean session, hence the negation. The last one comes back to the
    // callbacks as self.
    client_ = mosquitto_new(id.constData(), !setup_.durable, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &MqttSubscriber::onConnect);
    mosquitto_subscribe_callback_set(client_, &MqttSubscriber::onSubscribe);
    mosquitto_message_callback_set(client_, &MqttSubscriber::onMessage);
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    if (!setup_.user.isEmpty())
        mosquitto_username_pw_set(client_, setup_.user.constData(), setup_.password.constData());
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    // Started last, so the callbacks and login are in place before the network thread runs.
    mosquitto_loop_start(client_);
}

MqttSubscriber::~MqttSubscriber()
{
    mosquitto_disconnect(client_);
    // Without force this waits for the thread to end, which it does because of the disconnect
    // above; only then may the client be destroyed.
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

bool MqttSubscriber::WaitSubscribed()
{
    return WaitUntil([this] { return subscribed_.load(); });
}

std::vector<ReceivedMessage> MqttSubscriber::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<QByteArray> MqttSubscriber::Payloads(const QByteArray &topic) const
{
    std::lock_guard lock(mutex_);
    std::vector<QByteArray> payloads;
    for (const ReceivedMessage &message : messages_) {
        if (message.topic == topic)
            payloads.push_back(message.payload);
    }
    return payloads;
}

std::size_t MqttSubscriber::Count() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void MqttSubscriber::onConnect(mosquitto *client, void *self, int code)
{
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    // Subscribing here instead of once after connecting repeats the subscription on each
    // successful reconnect.
    if (code == 0)
        mosquitto_subscribe(client, nullptr, subscriber->filter_.constData(), 1);
}

void MqttSubscriber::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    static_cast<MqttSubscriber *>(self)->subscribed_.store(true);
}

void MqttSubscriber::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    // The library frees the message after the callback, so topic and payload are copied, before
    // the lock is taken to keep it short.
    ReceivedMessage received{
        QByteArray(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
        message->retain};
    std::lock_guard lock(subscriber->mutex_);
    subscriber->messages_.push_back(std::move(received));
}
