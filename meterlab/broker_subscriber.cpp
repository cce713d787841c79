/*
 * Keeps an MQTT subscription alive on a thread of its own and hands arriving messages to the
 * inbox. run() owns the client from creation to destruction and drives mosquitto_loop() itself, so
 * the callbacks run on that same thread; onConnect() reports back to it through connack_ and
 * online_. Each turn of its outer loop is one connection attempt, ended by a loss, a refusal or
 * Stop(). Between turns trouble() reports the reason and waitToRetry() pauses. The destructor
 * calls Stop(), which joins the thread, so that it cannot outlive the object it uses.
 */
#include "meterlab/broker_subscriber.h"

#include "publish/client_login.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace lab
{

namespace
{

using namespace std::chrono_literals;

constexpr int KeepAliveSeconds = 10;
constexpr auto ConnectTimeout = 10s;
// How long one pass of libmosquitto's loop may wait for the socket: the bound on noticing Stop.
constexpr int LoopWaitMs = 100;
// At QoS 1 the broker can queue messages for this client's session while it is away, and may
// deliver one twice.
constexpr int SubscribeQos = 1;

} // namespace

BrokerSubscriber::BrokerSubscriber(platform::mqtt::PublishOptions options, QByteArray clientId,
                                   MessageInbox &inbox)
    : options_(std::move(options)), clientId_(std::move(clientId)),
      filter_(options_.broker.prefix.toUtf8() + "/#"), inbox_(inbox)
{
}

BrokerSubscriber::~BrokerSubscriber()
{
    Stop();
}

void BrokerSubscriber::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void BrokerSubscriber::Stop()
{
    {
        // Set under the mutex so that waitToRetry() cannot test the flag, miss the notification
        // and sleep its whole wait.
        std::lock_guard lock(waitMutex_);
        stopping_ = true;
    }
    waitCondition_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

QString BrokerSubscriber::endpoint() const
{
    return options_.broker.Endpoint();
}

void BrokerSubscriber::run()
{
    // Clean session is off: the broker keeps the subscription and queued messages under this
    // client id, so another id would not find them.
    client_ = mosquitto_new(clientId_.constData(), false, this);
    if (client_ == nullptr) {
        emit Said(QStringLiteral("cannot make an MQTT client (out of memory)"));
        return;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &BrokerSubscriber::onConnect);
    mosquitto_subscribe_callback_set(client_, &BrokerSubscriber::onSubscribe);
    mosquitto_message_callback_set(client_, &BrokerSubscriber::onMessage);
    platform::mqtt::ConfigureLogin(client_, options_);
    const QByteArray host = options_.broker.host.toUtf8();

    bool first = true;
    while (!stopping_) {
        connack_ = -1;
        online_ = false;
        errno = 0;
        int result = first ? mosquitto_connect_async(client_, host.constData(),
                                                     options_.broker.port, KeepAliveSeconds)
                           : mosquitto_reconnect_async(client_);
        first = false;
        if (result != MOSQ_ERR_SUCCESS) {
            trouble(platform::mqtt::ConnectionFailureText(result, errno));
            if (!waitToRetry())
                break;
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + ConnectTimeout;
        QString lost;
        while (!stopping_) {
            errno = 0;
            result = mosquitto_loop(client_, LoopWaitMs, 1);
            // Looked at before result, as a refused connection can make the loop call fail too,
            // and the code tells more.
            if (connack_ > 0) {
                if (platform::mqtt::IsRefusal(connack_)) {
                    emit LoginRefused(platform::mqtt::RefusalText(connack_));
                    // The same login would be refused again, so the thread ends here; other codes
                    // lead to a new try.
                    stopping_ = true;
                    break;
                }
                lost = QString::fromUtf8(mosquitto_connack_string(connack_));
                break;
            }
            if (result != MOSQ_ERR_SUCCESS) {
                lost = platform::mqtt::ConnectionFailureText(result, errno);
                break;
            }
            // Applies until the broker accepts; after that a silent link shows through the
            // keep-alive.
            if (!online_ && std::chrono::steady_clock::now() > deadline) {
                lost = QStringLiteral("no answer within %1 s")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(ConnectTimeout)
                                    .count());
                break;
            }
        }
        if (stopping_)
            break;
        // Must come before trouble(), which clears online_: a loss after a good connection then
        // counts as failure 1, not as one more in a row.
        if (online_)
            failures_ = 0;
        trouble(lost);
        if (!waitToRetry())
            break;
    }
    if (online_) {
        // The goodbye keeps the session (clean session off) but drops no will: we set none.
        mosquitto_disconnect(client_);
        mosquitto_loop(client_, LoopWaitMs, 1);
    }
    mosquitto_destroy(client_);
    client_ = nullptr;
}

void BrokerSubscriber::trouble(const QString &reason)
{
    const bool wasOnline = online_;
    online_ = false;
    // Later subscriptions bring back what the benches of this lesson left retained.
    if (wasOnline)
        clearRetained_ = false;
    ++failures_;
    // One notice per outage: onConnect() clears the flag when it says the broker is back.
    if (troubleSaid_)
        return;
    troubleSaid_ = true;
    emit Said(
        QStringLiteral("MQTT broker %1: %2 (%3); trying again")
            .arg(endpoint(),
                 wasOnline ? QStringLiteral("connection lost") : QStringLiteral("cannot connect"),
                 reason));
}

bool BrokerSubscriber::waitToRetry()
{
    const auto wait = retryWaits_.Next(failures_);
    std::unique_lock lock(waitMutex_);
    waitCondition_.wait_for(lock, wait, [this] { return stopping_.load(); });
    return !stopping_;
}

void BrokerSubscriber::onConnect(mosquitto *client, void *self, int code)
{
    auto *subscriber = static_cast<BrokerSubscriber *>(self);
    subscriber->connack_ = code;
    if (code != 0)
        return;
    subscriber->online_ = true;
    subscriber->connack_ = -1;
    // Done at each connection, even though the session may be kept: a broker that lost it would
    // send nothing, and subscribing again also brings the retained messages.
    mosquitto_subscribe(client, nullptr, subscriber->filter_.constData(), SubscribeQos);
    if (subscriber->troubleSaid_) {
        subscriber->troubleSaid_ = false;
        emit subscriber->Said(
            QStringLiteral("MQTT broker %1: connected again").arg(subscriber->endpoint()));
    }
}

void BrokerSubscriber::onSubscribe(mosquitto *, void *self, int, int, const int *)
{
    emit static_cast<BrokerSubscriber *>(self)->Subscribed();
}

void BrokerSubscriber::onMessage(mosquitto *client, void *self, const mosquitto_message *message)
{
    auto *subscriber = static_cast<BrokerSubscriber *>(self);
    const QByteArray topic(message->topic);
    // An empty retained message makes the broker forget the one it held. The length test keeps an
    // empty message from being answered with another, and the old one still goes to the inbox
    // below.
    if (subscriber->clearRetained_ && message->retain && message->payloadlen > 0)
        mosquitto_publish(client, nullptr, message->topic, 0, nullptr, SubscribeQos, true);
    const MessageInbox::Pushed pushed =
        subscriber->inbox_.Push(topic, static_cast<const char *>(message->payload),
                                std::size_t(std::max(0, message->payloadlen)), message->retain);
    if (pushed.firstDrop)
        emit subscriber->Said(QStringLiteral("messages come faster than meterlab takes them: "
                                             "more than %1 wait, so the newest are dropped and "
                                             "counted from now on")
                                  .arg(MessageInbox::MaxMessages));
}

} // namespace lab
