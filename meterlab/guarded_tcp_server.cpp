/*
 * Wraps each accepted descriptor in a socket with its guard, then either queues it for the HTTP
 * server or has the guard refuse it.
 */
#include "meterlab/guarded_tcp_server.h"

#include "meterlab/connection_guard.h"

#include <QTcpSocket>

namespace lab
{

GuardedTcpServer::GuardedTcpServer(std::chrono::milliseconds requestDeadline, QObject *parent)
    : QTcpServer(parent), requestDeadline_(requestDeadline)
{
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    auto *guard = new ConnectionGuard(socket, requestDeadline_);
    if (open_ >= MostConnections) {
        // Never the HTTP server's: this one is answered, closed and gone.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        guard->Refuse(503, "too many connections to the lab; try again in a while\n", "10");
        return;
    }
    ++open_;
    // Counted down when the socket object is destroyed, not when it disconnects; refused sockets
    // were never counted, so they get no such connection.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    addPendingConnection(socket);
}

} // namespace lab
