#pragma once

#include "meterlab/event_stream.h"

#include <QAbstractHttpServer>
#include <QString>

#include <functional>

namespace lab
{

class LabState;

// The lab's one HTTP port, read-only: the page's files, the live stream, the benches as JSON,
// the session's CSVs. GET and HEAD only.
class LabHttpServer : public QAbstractHttpServer
{
  public:
    // pageDir: the page's folder (may be missing: the API still answers). beforeStream: called
    // before a page's stream opens, so that its snapshot and the next batch meet exactly.
    LabHttpServer(const LabState &state, QString pageDir, std::function<void()> beforeStream);

    EventStream &Stream() { return stream_; }

  protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

  private:
    bool trend(const QHttpServerRequest &request, QTcpSocket *socket, const QString &bench,
               bool head);

    const LabState &state_;
    QString pageDir_;
    std::function<void()> beforeStream_;
    EventStream stream_;
};

// The first port from `from` on (of `tries`) that this address lets the server listen on, the
// server listening there; 0 when none, with the system's reason in error.
quint16 ListenOn(QAbstractHttpServer &server, const QHostAddress &address, quint16 from, int tries,
                 QString &error);

} // namespace lab
