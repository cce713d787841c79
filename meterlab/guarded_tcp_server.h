#pragma once

#include <QTcpServer>

#include <chrono>

namespace lab
{

// The lab's listening socket: every connection it accepts gets a ConnectionGuard before the
// HTTP server sees it, and past a number of open connections a new one is answered 503 and
// closed, so that no client can hold all of the process's sockets.
class GuardedTcpServer : public QTcpServer
{
  public:
    static constexpr int MostConnections = 512;

    // requestDeadline: how long a connection may take to send a whole request.
    GuardedTcpServer(std::chrono::milliseconds requestDeadline, QObject *parent = nullptr);

  protected:
    void incomingConnection(qintptr handle) override;

  private:
    std::chrono::milliseconds requestDeadline_;
    int open_ = 0;
};

} // namespace lab
