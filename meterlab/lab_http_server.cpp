/*
 * Answers the lab's requests by the segments of their path: the live stream, the JSON of benches
 * and trends, the CSV files, and for any other path a file of the page. Each route writes its
 * reply to the socket itself and handleRequest then returns true, also for errors. Small replies
 * go out whole through reply, files through the file reply classes, and a stream stays open in
 * stream_. ListenOn sets up the guarded listening socket that brings the connections in.
 */
#include "meterlab/lab_http_server.h"

#include "lab/lab_state.h"
#include "meterlab/connection_guard.h"
#include "meterlab/file_reply.h"
#include "meterlab/guarded_tcp_server.h"
#include "meterlab/http_reply.h"
#include "meterlab/request_path.h"
#include "meterlab/thinned_file_reply.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace lab
{

namespace
{

constexpr int DefaultTrendPoints = 2000;
// The 400 text in trend spells this limit out, so the two change together.
constexpr int MostTrendPoints = 100000;

// How long a connection may take to send a whole request. Tests shorten it
// (METERLAB_REQUEST_DEADLINE_MS) so as not to wait for the real one.
std::chrono::milliseconds requestDeadline()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("METERLAB_REQUEST_DEADLINE_MS", &ok);
    // Zero, a negative number or text that is no number falls back to the default.
    return ok && ms > 0 ? std::chrono::milliseconds(ms) : ConnectionGuard::DefaultDeadline;
}

std::optional<QByteArray> headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool wantsClose(const QHttpServerRequest &request)
{
    const auto connection = headerValue(request, "Connection");
    return connection && connection->trimmed().compare("close", Qt::CaseInsensitive) == 0;
}

void reply(QTcpSocket *socket, const QHttpServerRequest &request, int status,
           const QByteArray &contentType, const QByteArray &body, bool head, HeaderList extra = {})
{
    // The client's wish to close is repeated in the headers and then carried out;
    // disconnectFromHost lets the bytes already written go out first.
    const bool close = wantsClose(request);
    if (close)
        extra.emplace_back("Connection", "close");
    socket->write(WholeReply(status, contentType, body, head, std::move(extra)));
    if (close)
        socket->disconnectFromHost();
}

void notFound(QTcpSocket *socket, const QHttpServerRequest &request, bool head)
{
    reply(socket, request, 404, "text/plain; charset=utf-8", "not found\n", head);
}

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A missing parameter gives nothing and leaves bad alone. A malformed one sets bad and still
// returns a value (0), so the caller must look at bad before using it. The flag is never reset
// here, so one flag can gather the outcome of several parameters.
std::optional<std::int64_t> msParameter(const QUrlQuery &query, const QString &name, bool &bad)
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = query.queryItemValue(name).toLongLong(&ok);
    if (!ok)
        bad = true;
    return value;
}

// A session CSV: the whole file, or with ?every=1s one reading per input and second.
void sendCsv(QTcpSocket *socket, const QHttpServerRequest &request, const QString &path,
             CsvThinning::Columns columns, bool head, const QByteArray &fileName)
{
    const QUrlQuery query(request.url());
    if (!query.hasQueryItem(QStringLiteral("every"))) {
        // An empty path means there is no such file. Send returns false only before it has written
        // anything, so a 404 can still follow on the same socket.
        if (path.isEmpty() ||
            !FileReply::Send(socket, path, "text/csv; charset=utf-8", head, wantsClose(request),
                             fileName.isEmpty() ? QByteArray()
                                                : "attachment; filename=\"" + fileName + "\""))
            notFound(socket, request, head);
        return;
    }
    const QString every = query.queryItemValue(QStringLiteral("every"));
    const auto span = ParseEvery(every);
    if (!span) {
        reply(socket, request, 400, "text/plain; charset=utf-8",
              "every is a span like 1s, 10s or 1min (1 second to 1 hour)\n", head);
        return;
    }
    // The last four characters, ".csv", make way for the span: "lab.csv" with every=10s is offered
    // as "lab-every-10s.csv". A bench's file comes here without a name and becomes
    // "bench-every-10s.csv".
    const QByteArray name = (fileName.isEmpty() ? QByteArray("bench") : fileName.chopped(4)) +
                            "-every-" + every.toLatin1() + ".csv";
    if (path.isEmpty() || !ThinnedFileReply::Send(socket, path, CsvThinning(columns, *span), head,
                                                  "attachment; filename=\"" + name + "\""))
        notFound(socket, request, head);
}

} // namespace

LabHttpServer::LabHttpServer(const LabState &state, QString pageDir,
                             std::function<void()> beforeStream)
    : state_(state), pageDir_(std::move(pageDir)), beforeStream_(std::move(beforeStream)),
      stream_(state)
{
}

bool LabHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        reply(socket, request, 405, "text/plain; charset=utf-8", "only GET and HEAD\n", false,
              {{"Allow", "GET, HEAD"}});
        return true;
    }
    const bool head = method == QHttpServerRequest::Method::Head;
    // The path as sent: QUrl's decoded forms would turn "%2F" into a slash and end at "%00".
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    const QList<QByteArray> segments = PathSegments(path);

    if (segments == QList<QByteArray>{"stream"}) {
        // HEAD gets the stream's content type and ends there; it never becomes a client and is
        // answered even when the limit below is reached.
        if (head) {
            reply(socket, request, 200, "text/event-stream; charset=utf-8", {}, true);
            return true;
        }
        if (stream_.Clients() >= EventStream::MostClients) {
            // The page tries again by itself, more slowly each time.
            reply(socket, request, 503, "text/plain; charset=utf-8",
                  "too many live pages open on this lab; try again in a while\n", false,
                  {{"Retry-After", "10"}});
            return true;
        }
        // The header goes before ?last=: a browser sends it when it reconnects by itself, with the
        // newest id it saw, while the address still holds the one it was opened with.
        std::optional<QByteArray> last = headerValue(request, "Last-Event-ID");
        const QUrlQuery query(request.url());
        if (!last && query.hasQueryItem(QStringLiteral("last")))
            last = query.queryItemValue(QStringLiteral("last"), QUrl::FullyDecoded).toUtf8();
        // Runs before Open reads the state, so what it changes there is already in the snapshot or
        // replay. An empty function is skipped, as calling one would throw.
        if (beforeStream_)
            beforeStream_();
        stream_.Open(socket, last, nowMs());
        return true;
    }
    if (segments == QList<QByteArray>{"api", "benches"}) {
        reply(socket, request, 200, "application/json", state_.BenchesJson(), head);
        return true;
    }
    if (segments.size() == 4 && segments[0] == "api" && segments[1] == "benches" &&
        segments[3] == "trend")
        return trend(request, socket, QString::fromUtf8(segments[2]), head);
    if (segments == QList<QByteArray>{"lab.csv"}) {
        sendCsv(socket, request, state_.LabCsvPath(), CsvThinning::Columns::Lab, head, "lab.csv");
        return true;
    }
    if (segments.size() == 2 && segments[0] == "benches" && segments[1].endsWith(".csv")) {
        // The name as its own segment was sent: its ".csv" cut before decoding, so that a
        // bench named "x.csv" is "/benches/x.csv.csv".
        QByteArray encoded = path.mid(path.lastIndexOf('/') + 1);
        encoded.chop(4);
        // Decoded only after the cut, so "a%2Fb.csv" becomes the bench "a/b".
        const QString bench = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
        // An unknown bench becomes an empty path, which sendCsv answers with 404, or with 400 if
        // its span is wrong as well.
        sendCsv(socket, request, state_.BenchCsvPath(bench).value_or(QString()),
                CsvThinning::Columns::Bench, head, {});
        return true;
    }
    const auto file = PageFilePath(pageDir_, path);
    if (!file || !FileReply::Send(socket, *file, ContentTypeOf(*file), head, wantsClose(request)))
        notFound(socket, request, head);
    return true;
}

// Checks all parameters before it asks the state, so a malformed query gets 400 even for a bench
// that does not exist. Without from or to that side is passed on as absent, and the state decides
// what it means.
bool LabHttpServer::trend(const QHttpServerRequest &request, QTcpSocket *socket,
                          const QString &bench, bool head)
{
    const QUrlQuery query(request.url());
    bool bad = false;
    const auto from = msParameter(query, QStringLiteral("from"), bad);
    const auto to = msParameter(query, QStringLiteral("to"), bad);
    int points = DefaultTrendPoints;
    if (query.hasQueryItem(QStringLiteral("points"))) {
        bool ok = false;
        points = query.queryItemValue(QStringLiteral("points")).toInt(&ok);
        // Both ends are allowed: 1 and 100000 pass, while 0, 100001 and "abc" are refused.
        if (!ok || points < 1 || points > MostTrendPoints)
            bad = true;
    }
    if (bad) {
        reply(socket, request, 400, "text/plain; charset=utf-8",
              "from and to are UTC milliseconds, points a number from 1 to 100000\n", head);
        return true;
    }
    const auto json = state_.TrendJson(bench, from, to, points);
    if (!json)
        notFound(socket, request, head);
    else
        reply(socket, request, 200, "application/json", *json, head);
    return true;
}

void LabHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    notFound(socket, request, request.method() == QHttpServerRequest::Method::Head);
}

// Tries up to tries ports upwards from the first and returns the one it got, or 0 when none could
// be opened. From 8080 with 3 tries these are 8080, 8081 and 8082; from 65534 only two are left.
// The result tells success, not error, which may still hold the message of an earlier port that
// failed.
quint16 ListenOn(QAbstractHttpServer &server, const QHostAddress &address, quint16 from, int tries,
                 QString &error)
{
    const std::chrono::milliseconds deadline = requestDeadline();
    // An int, since a quint16 would wrap to 0 after 65535 and the loop would not end there.
    for (int port = from; port <= 65535 && port < from + tries; ++port) {
        auto *tcp = new GuardedTcpServer(deadline, &server);
        if (tcp->listen(address, quint16(port))) {
            server.bind(tcp);
            // Asked of the socket rather than taken from port: for port 0 the system picks a free
            // one.
            return tcp->serverPort();
        }
        error = tcp->errorString();
        // The server is its parent, so a failed one would otherwise stay until the server goes.
        delete tcp;
    }
    return 0;
}

} // namespace lab
