/*
 * Opens a live stream on a page's socket and keeps it fed. Open writes the reply head and then
 * either the missed batches or a snapshot straight to the socket, and only then adds the page to
 * the list that Publish and the ping timer walk. Both pass through send, which aborts a page that
 * falls too far behind, and prune afterwards removes entries whose socket is gone or no longer
 * connected.
 */
#include "meterlab/event_stream.h"

#include "lab/lab_state.h"
#include "meterlab/connection_guard.h"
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
    // Unset or not a number gives the default; a number is clamped, so 50 becomes 100 and 60000
    // becomes 15000.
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
    // Without this mark the guard's deadline would close a stream that is quiet and has nothing
    // left to write.
    ConnectionGuard::SetLongReply(socket, true);
    socket->write(ReplyHead(200, {{"Content-Type", "text/event-stream; charset=utf-8"},
                                  {"Transfer-Encoding", "chunked"}}));
    socket->write(Chunk("retry: 1000\n\n"));
    const QString server = state_.ServerId();
    std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>> missed;
    // Stays empty without an id or when the id names another server, and a snapshot follows. An
    // empty list still counts as a resume: nothing is replayed.
    if (lastEventId) {
        if (const auto after = ResumeAfter(*lastEventId, server))
            missed = state_.Since(*after);
    }
    if (missed) {
        for (const auto &[seq, json] : *missed)
            socket->write(Chunk(EventText("batch", server, seq, json)));
    } else {
        socket->write(
            Chunk(EventText("snapshot", server, state_.LastSeq(), state_.SnapshotJson(nowUtcMs))));
    }
    // The page learns at once how often pings come.
    socket->write(Chunk(PingText(pingInterval_)));
    clients_.push_back({QPointer<QTcpSocket>(socket), socket->bytesToWrite()});
}

void EventStream::Publish(std::uint64_t seq, const QByteArray &json)
{
    const QByteArray text = EventText("batch", state_.ServerId(), seq, json);
    // Sockets aborted in the loop keep their entries until prune, so the vector is not changed
    // while it is walked.
    for (Client &client : clients_)
        send(client, text);
    prune();
}

void EventStream::ping()
{
    for (Client &client : clients_)
        send(client, PingText(pingInterval_));
    prune();
}

void EventStream::CloseAll()
{
    for (const Client &client : clients_) {
        if (client.socket && client.socket->state() == QAbstractSocket::ConnectedState) {
            client.socket->write(LastChunk);
            client.socket->disconnectFromHost();
        }
    }
    clients_.clear();
}

std::size_t EventStream::Clients()
{
    prune();
    return clients_.size();
}

void EventStream::send(Client &client, const QByteArray &text)
{
    QTcpSocket *socket = client.socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The opening's allowance shrinks as the page reads it, never grows back.
    client.opening = std::min(client.opening, socket->bytesToWrite());
    socket->write(Chunk(text));
    // With 1 MiB of the opening still unsent, the page is dropped once more than 9 MiB wait.
    if (socket->bytesToWrite() > MaxUnsentBytes + client.opening) {
        ++dropped_;
        socket->abort();
    }
}

void EventStream::prune()
{
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const Client &client) {
                                      return !client.socket || client.socket->state() !=
                                                                   QAbstractSocket::ConnectedState;
                                  }),
                   clients_.end());
}

} // namespace lab
