#include "publish/mqtt_publisher.h"

#include "publish/abandoned_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform::mqtt
{

namespace
{

using namespace std::chrono_literals;

constexpr auto QueueSpan = std::chrono::milliseconds(10min);
// Beyond the bound for "offline", for the thread to close the connection and end.
constexpr auto ThreadEndMargin = 1s;

void initialiseLibraryOnce()
{
    // Not thread-safe in libmosquitto; the first publisher is made on the program's main thread.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised);
}

void writeToStandardError(const QString &line)
{
    const QByteArray text = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace

std::size_t QueueCapacityFor(std::chrono::milliseconds perReading)
{
    if (perReading <= 0ms)
        perReading = 1ms;
    return std::size_t((QueueSpan + perReading - 1ms) / perReading);
}

MqttPublisher::MqttPublisher(PublishOptions options, std::size_t capacity, QObject *parent)
    : QObject(parent), options_(std::move(options)), sink_(writeToStandardError)
{
    initialiseLibraryOnce();
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("mqtt"));
    session_ = new BrokerSession(options_, capacity, counters_);
    session_->moveToThread(thread_);
    connect(thread_, &QThread::finished, session_, &QObject::deleteLater);
    connect(session_, &BrokerSession::Finished, thread_, &QThread::quit, Qt::DirectConnection);
    connect(session_, &BrokerSession::Said, this, [this](const QString &line) {
        if (sink_)
            sink_(line);
    });
    connect(session_, &BrokerSession::StateChanged, this, &MqttPublisher::stateChanged);
    connect(session_, &BrokerSession::LoginRefused, this, &MqttPublisher::LoginRefused);
    thread_->start();
}

MqttPublisher::~MqttPublisher()
{
    Stop();
}

void MqttPublisher::SetMessageSink(MessageSink sink)
{
    sink_ = std::move(sink);
}

void MqttPublisher::SetRefusalOutcome(const QString &text)
{
    if (session_ == nullptr)
        return;
    BrokerSession *session = session_;
    QMetaObject::invokeMethod(
        session_, [session, text] { session->SetRefusalOutcome(text); }, Qt::QueuedConnection);
}

void MqttPublisher::Start()
{
    if (started_ || stopped_)
        return;
    started_ = true;
    QMetaObject::invokeMethod(session_, &BrokerSession::Start, Qt::QueuedConnection);
}

void MqttPublisher::Publish(const core::RecordEntry &reading)
{
    if (stopped_ || state_ == State::Refused)
        return;
    ++handedOver_;
    BrokerSession *session = session_;
    QMetaObject::invokeMethod(
        session_, [session, reading] { session->Enqueue(reading); }, Qt::QueuedConnection);
}

void MqttPublisher::Stop(std::chrono::milliseconds bound)
{
    if (stopped_)
        return;
    stopped_ = true;
    BrokerSession *session = session_;
    QMetaObject::invokeMethod(
        session_, [session, bound] { session->Stop(bound); }, Qt::QueuedConnection);
    const bool ended = thread_->wait(QDeadlineTimer(bound + ThreadEndMargin));
    // The session's last words (what could not be published) were queued for this thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    std::uint64_t waiting = counters_->waiting.load();
    if (ended) {
        delete thread_;
    } else {
        // Still inside a host name lookup, which nothing can cut short: the thread is left to
        // end on its own, and its objects with it, rather than to hold up the program's end.
        disconnect(session_, nullptr, this, nullptr);
        NoteAbandonedThread();
        // What it has not even taken yet waits as much as what it holds.
        waiting += handedOver_ - std::min(handedOver_, counters_->taken.load());
        if (waiting > 0 && state_ != State::Refused && sink_)
            sink_(QStringLiteral("MQTT broker %1: %2 could not be published before the end; its "
                                 "host name was still being looked up")
                      .arg(options_.broker.Endpoint(),
                           waiting == 1 ? QStringLiteral("1 reading")
                                        : QStringLiteral("%1 readings").arg(waiting)));
    }
    unpublished_ = counters_->dropped.load() + waiting;
    thread_ = nullptr;
    session_ = nullptr;
    if (state_ != State::Refused)
        stateChanged(State::Stopped);
}

void MqttPublisher::stateChanged(State state)
{
    if (state_ == state || (stopped_ && state != State::Stopped && state != State::Refused))
        return;
    state_ = state;
    emit StateChanged(state);
}

} // namespace platform::mqtt
