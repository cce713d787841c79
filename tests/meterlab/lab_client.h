#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// meterlab as a teacher starts it, with its state in the test's own folder, its broker (when it
// starts one) on a free loopback port, and its page on a free loopback port: the ports are
// read from the two lines it prints.
class MeterlabProcess
{
  public:
    // stateHome: XDG_STATE_HOME (kept by the test across restarts).
    MeterlabProcess(const QString &stateHome, const QStringList &args,
                    QProcessEnvironment env = QProcessEnvironment::systemEnvironment());
    ~MeterlabProcess();
    MeterlabProcess(const MeterlabProcess &) = delete;
    MeterlabProcess &operator=(const MeterlabProcess &) = delete;

    // Waits for the two start-up lines; false when it ended or said nothing.
    bool WaitStarted();
    quint16 PagePort() const { return pagePort_; }
    qint64 Pid() const { return process_.processId(); }
    quint16 BrokerPort() const { return brokerPort_; }
    QStringList Lines() const { return lines_; }
    QString Errors();
    // SIGTERM and the exit status; -1 when it did not end by itself.
    int Stop();
    // The exit status once it ended by itself; -1 when it did not.
    int WaitForExit();

  private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
    QStringList lines_;
    quint16 pagePort_ = 0;
    quint16 brokerPort_ = 0;
};

struct HttpAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QJsonDocument Json() const { return QJsonDocument::fromJson(body); }
};

// One request exactly as written (the target is sent as is, never normalised), on a connection
// of its own that the server closes after the answer.
HttpAnswer HttpGet(quint16 port, const QByteArray &target, const QByteArray &method = "GET",
                   const QByteArray &extraHeaders = {});

struct StreamEvent {
    QByteArray name; // "snapshot", "batch"
    QByteArray id;
    QJsonDocument data;
};

// A page's live stream: events as they come, read while the test's event loop runs.
class StreamClient
{
  public:
    // readBufferBytes: when not 0, a page that reads slowly (the socket's and the system's
    // buffers that small).
    StreamClient(quint16 port, const QByteArray &lastEventId = {}, qint64 readBufferBytes = 0);
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Waits for the next event (a ping is no event); nothing when none came.
    std::optional<StreamEvent> Next();
    QByteArray Head() const { return head_; }
    // The bytes of the stream's body so far, unchunked.
    qint64 BodyBytes() const { return bodyBytes_; }
    void Close() { socket_.abort(); }

  private:
    void read();

    QTcpSocket socket_;
    QByteArray raw_;
    QByteArray head_;
    bool headDone_ = false;
    QByteArray text_; // the body, unchunked
    qint64 bodyBytes_ = 0;
    QList<StreamEvent> events_;
};
