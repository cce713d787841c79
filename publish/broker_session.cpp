#include "publish/broker_session.h"

#include "publish/client_login.h"
#include "publish/home_assistant.h"
#include "publish/reading_message.h"
#include "publish/retry_delay.h"
#include "publish/socket_check.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::mqtt
{

namespace
{

using namespace std::chrono_literals;

// A broker that says nothing for the keep-alive is asked whether it is still there; one that
// does not answer the next period is taken as gone.
// A connection not accepted within this time (a host that drops packets) is given up.
constexpr auto ConnectTimeout = 10s;
// libmosquitto's own checks (keep-alive, resending) want a call about once a second.
constexpr auto HousekeepingPeriod = 1s;
// Readings handed to the connection and not yet confirmed: enough to catch up after an outage
// at a hundred round trips a second, few enough that the rest waits in our queue, where the
// bound applies (libmosquitto walks its own list at every confirmation). The one window:
// libmosquitto's own is unlimited, so that it never keeps a queue of its own behind ours.
constexpr std::size_t InFlightWindow = 100;
constexpr int StatusQos = 1;
// Every "homeassistant/status" online makes every configuration go out again: answered at most
// once a second (the last one of a burst included), so that a publisher flooding that topic
// never makes this one flood the broker in turn.
constexpr auto AnnounceAgainSpacing = 1s;

// The input as its topic names it: A0..A3, or -1 for "reading".
int topicInput(int input)
{
    return input >= 0 && input <= 3 ? input : -1;
}

QString readingsText(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 reading") : QStringLiteral("%1 readings").arg(count);
}

} // namespace

BrokerSession::BrokerSession(PublishOptions options, std::size_t capacity,
                             std::shared_ptr<SessionCounters> counters)
    : options_(std::move(options)), prefix_(options_.broker.prefix.toUtf8()), queue_(capacity),
      counters_(std::move(counters)), housekeepingTimer_(this), connectTimer_(this),
      retryTimer_(this), stopTimer_(this), announceAgainTimer_(this)
{
    housekeepingTimer_.setInterval(HousekeepingPeriod);
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(ConnectTimeout);
    retryTimer_.setSingleShot(true);
    stopTimer_.setSingleShot(true);
    announceAgainTimer_.setSingleShot(true);
    announceAgainTimer_.setInterval(AnnounceAgainSpacing);
    connect(&announceAgainTimer_, &QTimer::timeout, this, &BrokerSession::announceAgainIfAsked);
    connect(&housekeepingTimer_, &QTimer::timeout, this, &BrokerSession::housekeeping);
    connect(&connectTimer_, &QTimer::timeout, this, &BrokerSession::connectTimedOut);
    connect(&retryTimer_, &QTimer::timeout, this, &BrokerSession::attempt);
    connect(&stopTimer_, &QTimer::timeout, this, &BrokerSession::finishStop);
}

BrokerSession::~BrokerSession()
{
    teardown(false);
}

void BrokerSession::Start()
{
    if (state_ == State::Connecting && client_ == nullptr && !retryTimer_.isActive())
        attempt();
}

void BrokerSession::SetRefusalOutcome(const QString &text)
{
    refusalOutcome_ = text;
}

void BrokerSession::Enqueue(const core::RecordEntry &reading)
{
    counters_->taken.fetch_add(1);
    if (state_ == State::Refused || finished_)
        return;
    // Home Assistant learns of an input before its first reading.
    if (options_.announceHomeAssistant &&
        announcedInputs_.insert(topicInput(reading.input)).second && online_ && !stopping_)
        announce(topicInput(reading.input));
    const bool dropped =
        queue_.Push({ReadingTopic(prefix_, reading.input), ReadingPayload(reading)});
    if (dropped && !droppingSaid_) {
        droppingSaid_ = true;
        say(QStringLiteral("%1 wait for the broker; the oldest are dropped from now on")
                .arg(readingsText(queue_.Capacity())));
    }
    if (online_ && !stopping_)
        sendWaiting();
    updateCounters();
}

void BrokerSession::Stop(std::chrono::milliseconds bound)
{
    if (stopping_)
        return;
    stopping_ = true;
    retryTimer_.stop();
    // A connection under way is given the bound too: a short run (a few readings from a cron
    // job) ends before a distant broker has answered.
    if (!online_ && client_ == nullptr) {
        finishStop();
        return;
    }
    stopTimer_.start(bound);
    // Once connected, what waits goes out as after any connection.
    if (!online_)
        return;
    sendWaiting();
    publishOfflineWhenDone();
}

void BrokerSession::publishOfflineWhenDone()
{
    // "offline" goes last, once the broker has confirmed every reading before it.
    if (!stopping_ || !online_ || offlineId_ || queue_.Size() > 0 || finished_)
        return;
    int id = 0;
    const int result =
        mosquitto_publish(client_, &id, StatusTopic(prefix_).constData(),
                          int(std::strlen(OfflineStatus)), OfflineStatus, StatusQos, true);
    if (result != MOSQ_ERR_SUCCESS) {
        finishStop();
        return;
    }
    offlineId_ = id;
    updateWriteInterest();
}

void BrokerSession::finishStop()
{
    if (finished_)
        return;
    finished_ = true;
    stopTimer_.stop();
    // A goodbye makes the broker drop the last will: only once "offline" is confirmed. When the
    // bound ran out first (a backlog, a slow link), the connection just ends, and the broker
    // publishes the will "offline" after whatever it still had to read.
    teardown(offlineConfirmed_);
    const std::size_t unsent = queue_.Size();
    updateCounters();
    if (unsent > 0 && state_ != State::Refused)
        say(QStringLiteral("%1 could not be published before the end").arg(readingsText(unsent)));
    if (state_ != State::Refused)
        setState(State::Stopped);
    emit Finished();
}

void BrokerSession::attempt()
{
    if (stopping_ || client_ != nullptr)
        return;
    setState(State::Connecting);
    events_ = {};
    client_ = mosquitto_new(nullptr, true, this);
    if (client_ == nullptr) {
        ended(QStringLiteral("out of memory"));
        return;
    }
    configure();
    const QByteArray host = options_.broker.host.toUtf8();
    errno = 0;
    const int result = mosquitto_connect_async(client_, host.constData(), options_.broker.port,
                                               int(PublisherKeepAlive.count()));
    connectErrno_ = errno;
    if (result != MOSQ_ERR_SUCCESS) {
        // A TLS handshake with a broker close by can fail inside the call.
        ended(events_.tlsProblem.isEmpty() ? ConnectionFailureText(result, connectErrno_)
                                           : events_.tlsProblem);
        return;
    }
    const int socket = mosquitto_socket(client_);
    if (socket < 0) {
        ended(ConnectionFailureText(MOSQ_ERR_NO_CONN, connectErrno_));
        return;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &BrokerSession::readable);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &BrokerSession::writable);
    updateWriteInterest();
    housekeepingTimer_.start();
    connectTimer_.start();
}

void BrokerSession::configure()
{
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(client_, 0);
    mosquitto_connect_callback_set(client_, &BrokerSession::onConnect);
    mosquitto_disconnect_callback_set(client_, &BrokerSession::onDisconnect);
    mosquitto_publish_callback_set(client_, &BrokerSession::onPublish);
    mosquitto_log_callback_set(client_, &BrokerSession::onLog);
    mosquitto_message_callback_set(client_, &BrokerSession::onMessage);
    // The broker says "offline" for us when the connection ends without a goodbye: a crash, a
    // pulled cable, a killed process.
    mosquitto_will_set(client_, StatusTopic(prefix_).constData(), int(std::strlen(OfflineStatus)),
                       OfflineStatus, StatusQos, true);
    ConfigureLogin(client_, options_);
}

void BrokerSession::readable()
{
    if (client_ == nullptr)
        return;
    if (!online_) {
        // libmosquitto 2.0 reports a TLS connection refused at once as under way and then
        // reads nothing from a dead socket for ever: the socket itself tells.
        if (const int failure = SocketConnectFailure(mosquitto_socket(client_), connectErrno_)) {
            ended(QString::fromLocal8Bit(SocketErrorText(failure)));
            return;
        }
    }
    errno = 0;
    const int result = mosquitto_loop_read(client_, 1);
    settle(result, errno);
}

void BrokerSession::writable()
{
    if (client_ == nullptr)
        return;
    errno = 0;
    const int result = mosquitto_loop_write(client_, 1);
    settle(result, errno);
}

void BrokerSession::housekeeping()
{
    if (client_ == nullptr)
        return;
    errno = 0;
    const int result = mosquitto_loop_misc(client_);
    settle(result, errno);
}

void BrokerSession::connectTimedOut()
{
    if (client_ != nullptr && !online_)
        ended(QStringLiteral("no answer within %1 s")
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(ConnectTimeout).count()));
}

void BrokerSession::settle(int result, int systemError)
{
    Events events = std::exchange(events_, {});
    for (int id : events.published) {
        if (offlineId_ && id == *offlineId_) {
            offlineId_.reset();
            offlineConfirmed_ = true;
            finishStop();
            return;
        }
        queue_.Confirm(id);
    }
    if (events.connack) {
        if (*events.connack == 0) {
            connected();
        } else if (IsRefusal(*events.connack)) {
            refused(*events.connack);
            return;
        } else {
            ended(QString::fromUtf8(mosquitto_connack_string(*events.connack)));
            return;
        }
    }
    if (client_ == nullptr)
        return;
    if (result != MOSQ_ERR_SUCCESS || events.disconnected || mosquitto_socket(client_) < 0) {
        QString reason = ConnectionFailureText(
            result == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : result, systemError);
        if (!events.tlsProblem.isEmpty())
            reason = events.tlsProblem;
        ended(reason);
        return;
    }
    if (online_) {
        if (events.homeAssistantOnline && !stopping_)
            homeAssistantOnline();
        sendWaiting();
        publishOfflineWhenDone();
        // Caught up: a later overflow is news again.
        if (queue_.Size() == 0)
            droppingSaid_ = false;
    }
    updateWriteInterest();
    updateCounters();
}

void BrokerSession::connected()
{
    connectTimer_.stop();
    online_ = true;
    failures_ = 0;
    int id = 0;
    mosquitto_publish(client_, &id, StatusTopic(prefix_).constData(),
                      int(std::strlen(OnlineStatus)), OnlineStatus, StatusQos, true);
    if (options_.announceHomeAssistant) {
        // Also after a reconnect: a broker without persistence has forgotten the retained
        // configurations, and Home Assistant may have restarted meanwhile.
        mosquitto_subscribe(client_, nullptr, HomeAssistantStatusTopic, StatusQos);
        announceAll();
    }
    if (troubleSaid_) {
        QString line = QStringLiteral("connected again");
        if (queue_.Size() > 0)
            line += QStringLiteral("; %1 waiting go out now").arg(readingsText(queue_.Size()));
        const std::uint64_t dropped = queue_.Dropped() - droppedBeforeTrouble_;
        if (dropped > 0)
            line += QStringLiteral(", %1 dropped meanwhile").arg(readingsText(dropped));
        say(line);
    }
    troubleSaid_ = false;
    droppingSaid_ = false;
    droppedBeforeTrouble_ = queue_.Dropped();
    setState(State::Online);
}

void BrokerSession::refused(int code)
{
    const QString reason = RefusalText(code);
    teardown(false);
    say(QStringLiteral("login refused (%1); %2").arg(reason, refusalOutcome_));
    queue_ = OutgoingQueue(queue_.Capacity());
    updateCounters();
    // Said before the state changes, so whoever sees the state has the reason already.
    emit LoginRefused(reason);
    setState(State::Refused);
    if (stopping_)
        finishStop();
}

void BrokerSession::ended(const QString &reason)
{
    const bool wasOnline = online_;
    teardown(false);
    if (stopping_) {
        finishStop();
        return;
    }
    if (wasOnline)
        failures_ = 0;
    ++failures_;
    if (!troubleSaid_) {
        troubleSaid_ = true;
        droppedBeforeTrouble_ = queue_.Dropped();
        say(QStringLiteral("%1 (%2); trying again, readings wait meanwhile")
                .arg(wasOnline ? QStringLiteral("connection lost")
                               : QStringLiteral("cannot connect"),
                     reason));
    }
    setState(State::Waiting);
    retryTimer_.start(retryWaits_.Next(failures_));
}

void BrokerSession::teardown(bool sayGoodbye)
{
    connectTimer_.stop();
    housekeepingTimer_.stop();
    // Notifiers may be in the middle of their own signal: they go once it has returned.
    for (std::unique_ptr<QSocketNotifier> *notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    if (client_ != nullptr) {
        if (sayGoodbye && online_)
            mosquitto_disconnect(client_);
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    online_ = false;
    offlineId_.reset();
    events_ = {};
    queue_.ConnectionLost();
}

void BrokerSession::sendWaiting()
{
    while (client_ != nullptr && queue_.InFlight() < InFlightWindow) {
        const OutgoingMessage *message = queue_.NextUnsent();
        if (message == nullptr)
            break;
        int id = 0;
        const int result = mosquitto_publish(client_, &id, message->topic.constData(),
                                             int(message->payload.size()),
                                             message->payload.constData(), options_.qos, false);
        if (result != MOSQ_ERR_SUCCESS)
            break; // the connection's own call reports why
        queue_.MarkSent(id);
        // At QoS 0 the message may be written, and so confirmed, inside the call.
        for (int confirmed : std::exchange(events_.published, {}))
            queue_.Confirm(confirmed);
    }
    // What the socket did not take at once goes when it can.
    updateWriteInterest();
}

void BrokerSession::announce(int input)
{
    const QByteArray topic = HomeAssistantConfigTopic(prefix_, input);
    const QByteArray config = HomeAssistantConfig(prefix_, input);
    // Its confirmation carries an id the queue does not know, and is ignored there.
    mosquitto_publish(client_, nullptr, topic.constData(), int(config.size()), config.constData(),
                      StatusQos, true);
    updateWriteInterest();
}

void BrokerSession::announceAll()
{
    for (int input : announcedInputs_)
        announce(input);
}

void BrokerSession::homeAssistantOnline()
{
    if (announceAgainTimer_.isActive()) {
        announceAgain_ = true;
        return;
    }
    announceAll();
    announceAgainTimer_.start();
}

void BrokerSession::announceAgainIfAsked()
{
    if (!std::exchange(announceAgain_, false) || !online_ || stopping_)
        return;
    announceAll();
    announceAgainTimer_.start();
}

void BrokerSession::updateWriteInterest()
{
    if (writeNotifier_ && client_ != nullptr)
        writeNotifier_->setEnabled(mosquitto_want_write(client_));
}

void BrokerSession::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit StateChanged(state);
}

void BrokerSession::say(const QString &text)
{
    emit Said(QStringLiteral("MQTT broker %1: %2").arg(options_.broker.Endpoint(), text));
}

void BrokerSession::updateCounters()
{
    counters_->waiting.store(queue_.Size());
    counters_->dropped.store(queue_.Dropped());
}

void BrokerSession::onConnect(mosquitto *, void *self, int code)
{
    static_cast<BrokerSession *>(self)->events_.connack = code;
}

void BrokerSession::onDisconnect(mosquitto *, void *self, int)
{
    static_cast<BrokerSession *>(self)->events_.disconnected = true;
}

void BrokerSession::onPublish(mosquitto *, void *self, int id)
{
    static_cast<BrokerSession *>(self)->events_.published.push_back(id);
}

void BrokerSession::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    if (message != nullptr && IsHomeAssistantBirth(message->topic, message->payload,
                                                   message->payloadlen, message->retain))
        static_cast<BrokerSession *>(self)->events_.homeAssistantOnline = true;
}

void BrokerSession::onLog(mosquitto *client, void *self, int level, const char *text)
{
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr)
        return;
    // libmosquitto checks the host name itself and says so before OpenSSL's own complaint,
    // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed", of which the
    // reason after the last colon is kept, with the check that failed.
    auto *session = static_cast<BrokerSession *>(self);
    if (!session->events_.tlsProblem.isEmpty())
        return;
    QString problem;
    if (std::strncmp(text, "Error: host name verification failed", 36) == 0) {
        problem = QStringLiteral("TLS: the broker's certificate is not made out to %1")
                      .arg(session->options_.broker.host);
    } else if (std::strncmp(text, "OpenSSL Error", 13) == 0) {
        const char *reason = std::strrchr(text, ':');
        problem = QStringLiteral("TLS: ") + QString::fromUtf8(reason ? reason + 1 : text);
        if (auto *ssl = static_cast<SSL *>(mosquitto_ssl_get(client))) {
            const long verify = SSL_get_verify_result(ssl);
            if (verify != X509_V_OK && verify != X509_V_ERR_UNSPECIFIED)
                problem +=
                    QStringLiteral(", ") + QString::fromUtf8(X509_verify_cert_error_string(verify));
        }
    } else {
        return;
    }
    session->events_.tlsProblem = problem;
}

} // namespace platform::mqtt
