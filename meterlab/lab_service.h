#pragma once

#include "meterlab/broker_subscriber.h"
#include "meterlab/lab_http_server.h"
#include "meterlab/message_inbox.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace lab
{

class LabState;

// The running lab: the subscriber's messages into the lab state on the main thread every 50 ms
// (and at once again while a backlog waits), then a batch for the pages (when something changed),
// the benches' status every 250 ms, and the HTTP port. Owns neither the state nor the broker.
class LabService : public QObject
{
  public:
    static constexpr int BatchMs = 50;
    static constexpr int TickMs = 250;
    // Messages taken into the state in one pass of the event loop, so that a flood never holds
    // the pages' replies for long.
    static constexpr std::size_t MessagesPerPass = 5000;

    LabService(LabState &state, platform::mqtt::PublishOptions broker, QByteArray clientId,
               QString pageDir, std::function<void(const QString &)> say);
    ~LabService() override;

    // Listens for the pages (from `from`, of `tries` ports); 0 with the reason when it cannot.
    quint16 Listen(const QHostAddress &address, quint16 from, int tries, QString &error);
    void Start();
    // The subscriber stopped, what it delivered taken and flushed, the pages' streams ended.
    void Stop();

    BrokerSubscriber &Subscriber() { return subscriber_; }
    LabHttpServer &Http() { return http_; }

  private:
    void takeMessages();
    void emitBatch();
    void sayNotices();

    LabState &state_;
    std::function<void(const QString &)> say_;
    MessageInbox inbox_;
    BrokerSubscriber subscriber_;
    LabHttpServer http_;
    QTimer batchTimer_;
    QTimer tickTimer_;
    bool takeScheduled_ = false;
};

} // namespace lab
