/*
 * Runs meterlab as a child process and talks to it over loopback sockets. Its ports are known only
 * once WaitStarted() has matched the first two lines of its output; until then both are 0.
 * HttpGet() makes a single request and waits for the close, while StreamClient keeps /stream open
 * and turns its bytes into queued events that Next() hands out in order. The waits on output,
 * exit, answers and events share one time limit, so a silent server ends in a failed result rather
 * than a hang.
 */
#include "tests/meterlab/lab_client.h"

#include "tests/support/event_wait.h"

#include <QRegularExpression>

#include <csignal>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

} // namespace

MeterlabProcess::MeterlabProcess(const QString &stateHome, const QStringList &args,
                                 QProcessEnvironment env)
{
    // The state folder replaces whatever env holds, while the broker settings below only fill
    // gaps, so a test can pass its own.
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    if (!env.contains(QStringLiteral("METERLAB_BROKER_PORT")))
        env.insert(QStringLiteral("METERLAB_BROKER_PORT"), QStringLiteral("0"));
    if (!env.contains(QStringLiteral("METERLAB_BROKER_ADDRESS")))
        env.insert(QStringLiteral("METERLAB_BROKER_ADDRESS"), QStringLiteral("127.0.0.1"));
    process_.setProcessEnvironment(env);
    QStringList all = args;
    if (!all.contains(QStringLiteral("--listen")))
        all << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    process_.start(QStringLiteral(METERLAB_PATH), all);
    process_.waitForStarted();
}

MeterlabProcess::~MeterlabProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

bool MeterlabProcess::WaitStarted()
{
    const bool started = WaitUntil(
        [&] {
            out_ += process_.readAllStandardOutput();
            // Two newlines mean both lines are whole; an early exit ends the wait at once.
            return out_.count('\n') >= 2 || process_.state() == QProcess::NotRunning;
        },
        Bound);
    out_ += process_.readAllStandardOutput();
    lines_ = QString::fromUtf8(out_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!started || lines_.size() < 2)
        return false;
    const auto page =
        QRegularExpression(QStringLiteral("^lab page: http://[^:/]+:(\\d+)/$")).match(lines_[0]);
    const auto broker =
        QRegularExpression(QStringLiteral("^benches publish with: quadmeter --publish "
                                          "mqtts?://[^/]+:(\\d+)/.+/<bench>$"))
            .match(lines_[1]);
    if (!page.hasMatch() || !broker.hasMatch())
        return false;
    pagePort_ = quint16(page.captured(1).toUInt());
    brokerPort_ = quint16(broker.captured(1).toUInt());
    return true;
}

QString MeterlabProcess::Errors()
{
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
}

int MeterlabProcess::Stop()
{
    // processId() is 0 once the process has ended, and kill(0, ...) would signal the test's own
    // process group.
    if (process_.state() != QProcess::NotRunning)
        ::kill(pid_t(process_.processId()), SIGTERM);
    return WaitForExit();
}

int MeterlabProcess::WaitForExit()
{
    if (!WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, Bound))
        return -1;
    // Collects what was written to standard error just before the exit, for later calls of
    // Errors().
    Errors();
    // Death by a signal counts as -1 too, so it can't pass for an ordinary exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

HttpAnswer HttpGet(quint16 port, const QByteArray &target, const QByteArray &method,
                   const QByteArray &extraHeaders)
{
    HttpAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QByteArray raw;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
    // The socket buffers this until it is connected. Each line in extraHeaders must bring its own
    // "\r\n".
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                 "Connection: close\r\n\r\n");
    // The server's close marks the end of the answer, so no length is parsed and a chunked body
    // stays chunked.
    WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, Bound);
    raw += socket.readAll();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    // Without a whole head the status stays 0.
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off; a repeated header
    // keeps its last value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    answer.body = raw.mid(end + 4);
    return answer;
}

StreamClient::StreamClient(quint16 port, const QByteArray &lastEventId, qint64 readBufferBytes)
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    if (readBufferBytes > 0) {
        socket_.setReadBufferSize(readBufferBytes);
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, readBufferBytes);
    }
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    QByteArray request = "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
    if (!lastEventId.isEmpty())
        request += "Last-Event-ID: " + lastEventId + "\r\n";
    socket_.write(request + "\r\n");
}

std::optional<StreamEvent> StreamClient::Next()
{
    // Events already queued are still handed out after the connection has closed.
    WaitUntil(
        [&] { return !events_.isEmpty() || socket_.state() == QAbstractSocket::UnconnectedState; },
        Bound);
    if (events_.isEmpty())
        return std::nullopt;
    return events_.takeFirst();
}

void StreamClient::read()
{
    raw_ += socket_.readAll();
    // The head may come in several reads; until its blank line is there, the bytes wait in raw_.
    if (!headDone_) {
        const qsizetype end = raw_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        head_ = raw_.left(end);
        raw_.remove(0, end + 4);
        headDone_ = true;
    }
    // Whole chunks only.
    for (;;) {
        const qsizetype line = raw_.indexOf("\r\n");
        if (line < 0)
            break;
        bool ok = false;
        const qsizetype size = raw_.left(line).toLongLong(&ok, 16);
        // A chunk is its size in hex, "\r\n", the bytes and "\r\n": "5\r\nhello\r\n" has line = 1
        // and needs 1 + 2 + 5 + 2 = 10 bytes. With fewer, raw_ is left untouched for the next
        // read.
        if (!ok || raw_.size() < line + 2 + size + 2)
            break;
        text_ += raw_.mid(line + 2, size);
        bodyBytes_ += size;
        raw_.remove(0, line + 2 + size + 2);
    }
    for (;;) {
        // A blank line ends an event. Chunk borders need not fall there, so an unfinished event
        // stays in text_.
        const qsizetype end = text_.indexOf("\n\n");
        if (end < 0)
            break;
        const QByteArray block = text_.left(end);
        text_.remove(0, end + 2);
        StreamEvent event;
        QByteArray data;
        for (const QByteArray &field : block.split('\n')) {
            if (field.startsWith("event: "))
                event.name = field.mid(7);
            else if (field.startsWith("id: "))
                event.id = field.mid(4);
            else if (field.startsWith("data: "))
                data += field.mid(6);
        }
        if (event.name.isEmpty() || event.name == "ping")
            continue; // retry: and pings
        event.data = QJsonDocument::fromJson(data);
        events_.append(event);
    }
}
