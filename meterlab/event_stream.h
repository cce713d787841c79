#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace lab
{

class LabState;

// The pages' live stream: Server-Sent Events on each page's own connection, as one chunked
// HTTP reply that never ends while both sides live. A page that comes back with its last event
// id gets what it missed, written before it joins the live flow so that nothing overtakes it;
// any other page gets one snapshot. A page that stops reading is dropped once its unsent bytes
// pass a bound (it comes back and resumes, or gets a snapshot): one stuck browser never holds
// the server's memory. What a page gets on opening (a snapshot of a large lab may be megabytes)
// is not held against it, only what comes after; and the number of pages is bounded too.
class EventStream : public QObject
{
  public:
    static constexpr qint64 MaxUnsentBytes = 8 * 1024 * 1024;
    static constexpr std::size_t MostClients = 128;
    // How often every page gets a ping; the page judges its stream by it. METERLAB_PING_MS
    // shortens it (from 100 ms), for tests that freeze the server.
    static constexpr std::chrono::milliseconds PingInterval{15000};
    static constexpr std::chrono::milliseconds ShortestPingInterval{100};

    explicit EventStream(const LabState &state);

    // The reply on this connection. lastEventId: the client's (header or ?last=), if any.
    void Open(QTcpSocket *socket, const std::optional<QByteArray> &lastEventId,
              std::int64_t nowUtcMs);
    // A message the lab state just made, to every page.
    void Publish(std::uint64_t seq, const QByteArray &json);
    // The end of every stream (meterlab ends): their chunked replies closed properly.
    void CloseAll();
    std::size_t Clients();
    // Clients dropped for not reading.
    std::uint64_t Dropped() const { return dropped_; }

  private:
    struct Client {
        QPointer<QTcpSocket> socket;
        // What is left unsent of the opening (snapshot or replay) at most: not counted against
        // MaxUnsentBytes.
        qint64 opening = 0;
    };

    void send(Client &client, const QByteArray &text);
    void ping();
    void prune();

    const LabState &state_;
    std::vector<Client> clients_;
    std::chrono::milliseconds pingInterval_;
    QTimer pingTimer_;
    std::uint64_t dropped_ = 0;
};

} // namespace lab
