#include "meterlab/lab_service.h"

#include "lab/lab_state.h"

#include <QDateTime>

#include <chrono>

namespace lab
{

namespace
{

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Now on both of the lab's clocks: readings' times against the wall clock, freshness against
// the steady one, which a clock set back or forward does not move.
LabTime labNow()
{
    const auto steady = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return LabTime(nowMs(), std::int64_t(steady.count()));
}

} // namespace

LabService::LabService(LabState &state, platform::mqtt::PublishOptions broker, QByteArray clientId,
                       QString pageDir, std::function<void(const QString &)> say)
    : state_(state), say_(std::move(say)),
      subscriber_(std::move(broker), std::move(clientId), inbox_),
      http_(state, std::move(pageDir), [this] { emitBatch(); }), batchTimer_(this), tickTimer_(this)
{
    connect(&subscriber_, &BrokerSubscriber::Said, this,
            [this](const QString &line) { say_(line); });
    batchTimer_.setInterval(BatchMs);
    // The inbox is taken on the batch's beat, never woken per message: a busy lab costs one
    // pass each 50 ms, a backlog passes of MessagesPerPass back to back until it is gone.
    connect(&batchTimer_, &QTimer::timeout, this, [this] {
        takeMessages();
        emitBatch();
    });
    tickTimer_.setInterval(TickMs);
    connect(&tickTimer_, &QTimer::timeout, this, [this] { state_.Tick(labNow()); });
}

LabService::~LabService()
{
    Stop();
}

quint16 LabService::Listen(const QHostAddress &address, quint16 from, int tries, QString &error)
{
    return ListenOn(http_, address, from, tries, error);
}

void LabService::Start()
{
    batchTimer_.start();
    tickTimer_.start();
    subscriber_.Start();
}

void LabService::Stop()
{
    subscriber_.Stop();
    batchTimer_.stop();
    tickTimer_.stop();
    // Whatever the broker handed over is the lab's now: none of it may be lost.
    while (inbox_.Size() > 0)
        takeMessages();
    emitBatch();
    http_.Stream().CloseAll();
}

void LabService::takeMessages()
{
    const LabTime now = labNow();
    for (const InboxMessage &message : inbox_.Take(MessagesPerPass))
        state_.Take(message.topic, message.payload, message.size, now,
                    message.retained ? LabState::Delivery::Retained : LabState::Delivery::Live);
    sayNotices();
    // A backlog: the next pass after the replies waiting meanwhile, not after the next beat.
    if (inbox_.Size() > 0 && !takeScheduled_) {
        takeScheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                takeScheduled_ = false;
                takeMessages();
            },
            Qt::QueuedConnection);
    }
}

void LabService::emitBatch()
{
    const std::int64_t now = nowMs();
    if (const auto batch = state_.TakeBatch(now))
        http_.Stream().Publish(state_.LastSeq(), *batch);
    // The session's files said at once, failing or written again, messages or not.
    sayNotices();
}

void LabService::sayNotices()
{
    for (const QString &line : state_.TakeNotices())
        say_(line);
}

} // namespace lab
