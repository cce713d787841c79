#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace lab
{

// Stands between one connection and the HTTP server's parser, which would keep whatever a
// client sends (a head that never ends, a body of any size) and wait for it forever. Every byte
// that arrives is taken here first; the parser is given one whole request head at a time, a GET
// or HEAD without a body. Anything else is answered here at once and the connection closed,
// and a connection that owes the server a request and has not sent it within the deadline is
// closed. Lives as a child of its socket; made before the server sees the socket, so that it
// reads each arrival before the server does.
class ConnectionGuard : public QObject
{
  public:
    static constexpr std::chrono::milliseconds DefaultDeadline{20000};
    // How long a refused client is given to read its answer before the connection is cut.
    static constexpr std::chrono::milliseconds Linger{2000};
    // What the socket reads ahead of the guard at most.
    static constexpr qint64 ReadAheadBytes = 64 * 1024;
    // Whole requests a client sent on ahead (pipelined), waiting their turn, at most.
    static constexpr qsizetype MostWaitingBytes = 64 * 1024;

    ConnectionGuard(QTcpSocket *socket, std::chrono::milliseconds deadline);

    // Answers status (with a short text) and closes, the client given time to read it.
    void Refuse(int status, const QByteArray &text = {}, const QByteArray &retryAfter = {});

    // A reply that lasts (a file sent piece by piece, a live stream): the connection is not
    // idle while it runs, however long it takes.
    static void SetLongReply(QTcpSocket *socket, bool on);

  private:
    void received();
    bool offerNext();
    void offerWaiting();
    void deadlinePassed();
    void closeWhenSent();

    QTcpSocket *socket_;
    QByteArray waiting_;
    QTimer deadline_;
    QTimer linger_;
    bool refused_ = false;
    bool offering_ = false;
};

} // namespace lab
