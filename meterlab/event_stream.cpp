#include "meterlab/event_stream.h"

#include "lab/lab_state.h"
#include "meterlab/event_stream_text.h"
#include "meterlab/http_reply.h"

#include <algorithm>

namespace lab
{

namespace
{

std::chrono::milliseconds pingIntervalOfEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("METERLAB_PING_MS", &ok);
    if (!ok)
        return EventStream::PingInterval;
    return std::clamp(std::chrono::milliseconds(ms), EventStream::ShortestPingInterval,
                      EventStream::PingInterval);
}

} // namespace

EventStream::EventStream(const LabState &state)
    : state_(state), pingInterval_(pingIntervalOfEnvironment()), pingTimer_(this)
{
    pingTimer_.setInterval(pingInterval_);
    connect(&pingTimer_, &QTimer::timeout, this, &EventStream::ping);
    pingTimer_.start();
}

void EventStream::Open(QTcpSocket *socket, const std::optional<QByteArray> &lastEventId,
                       std::int64_t nowUtcMs)
{
    socket->write(ReplyHead(200, {{"Content-Type", "text/event-stream; charset=utf-8"},
                                  {"Transfer-Encoding", "chunked"}}));
    const QPointer<QTcpSocket> client(socket);
    send(client, "retry: 1000\n\n");
    const QString server = state_.ServerId();
    std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>> missed;
    if (lastEventId) {
        if (const auto after = ResumeAfter(*lastEventId, server))
            missed = state_.Since(*after);
    }
    if (missed) {
        for (const auto &[seq, json] : *missed)
            send(client, EventText("batch", server, seq, json));
    } else {
        send(client,
             EventText("snapshot", server, state_.LastSeq(), state_.SnapshotJson(nowUtcMs)));
    }
    // The page learns at once how often pings come.
    send(client, PingText(pingInterval_));
    if (client)
        clients_.push_back(client);
}

void EventStream::Publish(std::uint64_t seq, const QByteArray &json)
{
    const QByteArray text = EventText("batch", state_.ServerId(), seq, json);
    for (const QPointer<QTcpSocket> &client : clients_)
        send(client, text);
    prune();
}

void EventStream::ping()
{
    for (const QPointer<QTcpSocket> &client : clients_)
        send(client, PingText(pingInterval_));
    prune();
}

void EventStream::CloseAll()
{
    for (const QPointer<QTcpSocket> &client : clients_) {
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->write(LastChunk);
            client->disconnectFromHost();
        }
    }
    clients_.clear();
}

std::size_t EventStream::Clients()
{
    prune();
    return clients_.size();
}

void EventStream::send(const QPointer<QTcpSocket> &client, const QByteArray &text)
{
    if (!client || client->state() != QAbstractSocket::ConnectedState)
        return;
    client->write(Chunk(text));
    if (client->bytesToWrite() > MaxUnsentBytes) {
        ++dropped_;
        client->abort();
    }
}

void EventStream::prune()
{
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const QPointer<QTcpSocket> &client) {
                                      return !client ||
                                             client->state() != QAbstractSocket::ConnectedState;
                                  }),
                   clients_.end());
}

} // namespace lab
