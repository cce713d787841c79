/*
 * Collects MQTT messages on the library's own thread for another thread to fetch. The constructor
 * sets the callbacks before it connects and starts that thread; an accepted connection leads to
 * the subscription, and each message is stamped, copied and stored under the mutex that Count()
 * and Take() also lock.
 */
#include "bench/lab/lab_subscriber.h"

#include <mosquitto.h>

#include <chrono>
#include <unistd.h>

namespace
{

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

} // namespace

LabSubscriber::LabSubscriber(quint16 port, const QByteArray &filter) : filter_(filter)
{
    mosquitto_lib_init();
    // The broker finds a kept session by its client id, so the id stays the same across
    // reconnects.
    const QByteArray id = "meters-lab-checker-" + QByteArray::number(::getpid());
    client_ = mosquitto_new(id.constData(), false, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &LabSubscriber::onConnect);
    mosquitto_subscribe_callback_set(client_, &LabSubscriber::onSubscribe);
    mosquitto_message_callback_set(client_, &LabSubscriber::onMessage);
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
}

LabSubscriber::~LabSubscriber()
{
    mosquitto_disconnect(client_);
    // Waits for the thread to end, which the disconnect before it brings about; the client may be
    // destroyed only then.
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

std::size_t LabSubscriber::Count() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

std::vector<LabMessage> LabSubscriber::Take()
{
    std::lock_guard lock(mutex_);
    std::vector<LabMessage> taken;
    taken.swap(messages_);
    return taken;
}

// Runs after each reconnect too, so the subscription is renewed.
void LabSubscriber::onConnect(mosquitto *client, void *self, int code)
{
    auto *subscriber = static_cast<LabSubscriber *>(self);
    if (code == 0)
        mosquitto_subscribe(client, nullptr, subscriber->filter_.constData(), 1);
}

void LabSubscriber::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    static_cast<LabSubscriber *>(self)->subscribed_ = true;
}

void LabSubscriber::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *subscriber = static_cast<LabSubscriber *>(self);
    // The library frees the message after the callback, hence the copies; the time is taken before
    // the lock, so waiting for it adds no latency.
    LabMessage received{
        QByteArray(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen), nowMs()};
    std::lock_guard lock(subscriber->mutex_);
    subscriber->messages_.push_back(std::move(received));
}
