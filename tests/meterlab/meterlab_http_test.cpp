// meterlab's HTTP port against hostile clients, meterlab as a process and raw sockets of the
// test's own: a request that would bring a body is answered before the body is read, a head is
// bounded, a connection that sends no request is closed, the open connections and live pages
// are bounded with an answer that says so, and a page's opening (a snapshot, or all it missed)
// reaches it however large.
#include "core/reading.h"
#include "core/record_line.h"
#include "publish/reading_message.h"
#include "tests/meterlab/bench_payload.h"
#include "tests/meterlab/lab_client.h"
#include "tests/meterlab/test_client.h"
#include "tests/support/event_wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <list>
#include <memory>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

// The resident memory of a process, in kB (VmRSS of /proc/<pid>/status).
qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The time of the last reading the lab holds of a bench's input, -1 when none.
qint64 lastReading(quint16 port, const QString &bench, const QString &input)
{
    for (const QJsonValue &b :
         HttpGet(port, "/api/benches").Json().object().value("benches").toArray()) {
        if (b.toObject().value("name").toString() == bench)
            return b.toObject()
                .value("last")
                .toObject()
                .value(input)
                .toObject()
                .value("ms")
                .toInteger(-1);
    }
    return -1;
}

// A client that sends exactly what the test writes, and keeps what comes back.
class RawConnection
{
  public:
    explicit RawConnection(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    QTcpSocket &Socket() { return socket_; }
    bool Closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    bool Answered() const { return received_.contains("\r\n\r\n"); }
    bool WaitAnswered()
    {
        return WaitUntil([&] { return Answered() || Closed(); }, Bound) && Answered();
    }
    bool WaitClosed()
    {
        return WaitUntil([&] { return Closed(); }, Bound);
    }
    QByteArray Received() const { return received_; }
    int Status() const { return received_.split('\r').value(0).split(' ').value(1).toInt(); }
    QByteArray Header(const QByteArray &name) const
    {
        for (const QByteArray &line : received_.left(received_.indexOf("\r\n\r\n")).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

  private:
    QTcpSocket socket_;
    QByteArray received_;
};

class GuardedPort : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("page")));
        QFile index(dir_.filePath(QStringLiteral("page/index.html")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("<!doctype html><title>lab</title>");
    }
    void Start(const QByteArray &deadlineMs = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!deadlineMs.isEmpty())
            env.insert(QStringLiteral("METERLAB_REQUEST_DEADLINE_MS"),
                       QString::fromUtf8(deadlineMs));
        lab_ = std::make_unique<MeterlabProcess>(
            dir_.filePath(QStringLiteral("state")),
            QStringList{"--page-dir", dir_.filePath(QStringLiteral("page"))}, env);
        ASSERT_TRUE(lab_->WaitStarted()) << lab_->Errors().toStdString();
    }
    quint16 Page() const { return lab_->PagePort(); }

    QTemporaryDir dir_;
    std::unique_ptr<MeterlabProcess> lab_;
};

// Sends the body of a request that says it is 10 GB, as fast as the connection takes it, until
// the answer has come and a good part of it has gone, or the connection ends.
TEST_F(GuardedPort, HugePostIsAnsweredAtOnceAndItsBodyCostsNothing)
{
    Start();
    constexpr qint64 Piece = 1 << 20;
    constexpr qint64 Enough = 64 * Piece; // sent after the answer, to see it cost nothing
    constexpr qint64 Most = 256 * Piece;  // without an answer: the old fault, bounded
    // Settled first: the page's first requests and the broker's start cost what they cost.
    ASSERT_EQ(HttpGet(Page(), "/api/benches").status, 200);
    const qint64 before = residentKb(lab_->Pid());

    RawConnection post(Page());
    qint64 sent = 0;
    const QByteArray piece(Piece, 'x');
    const auto more = [&] {
        QTcpSocket &s = post.Socket();
        while (s.state() == QAbstractSocket::ConnectedState && s.bytesToWrite() < 4 * Piece &&
               sent < Most && !(post.Answered() && sent >= Enough)) {
            s.write(piece);
            sent += Piece;
        }
    };
    QObject::connect(&post.Socket(), &QTcpSocket::bytesWritten, more);
    QObject::connect(&post.Socket(), &QTcpSocket::connected, [&] {
        post.Socket().write("POST /api/benches HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/octet-stream\r\n"
                            "Content-Length: 10000000000\r\n\r\n");
        more();
    });
    WaitUntil(
        [&] {
            return post.Closed() || (post.Answered() && sent >= Enough) ||
                   (sent >= Most && post.Socket().bytesToWrite() == 0);
        },
        Bound);
    const qint64 after = residentKb(lab_->Pid());
    std::cout << "huge POST: sent " << sent / Piece << " MB; meterlab's VmRSS " << before
              << " kB before, " << after << " kB after\n";

    ASSERT_TRUE(post.Answered()) << "no answer after " << sent / Piece << " MB";
    EXPECT_EQ(post.Status(), 405);
    EXPECT_EQ(post.Header("allow"), "GET, HEAD");
    EXPECT_EQ(post.Header("connection"), "close");
    EXPECT_LT((after - before) * 1024, sent / 4) << "the body was kept";
    EXPECT_TRUE(post.WaitClosed());
    EXPECT_EQ(HttpGet(Page(), "/").status, 200) << "the server serves on";
}

// Heads that never end or announce a body: each answered on what it sent so far, then closed.
TEST_F(GuardedPort, HeadIsBoundedAndABodyIsNeverWaitedFor)
{
    Start();
    struct Case {
        const char *name;
        QByteArray start;
        QByteArray more; // sent again and again until the answer (nothing: sent once)
        int status;
    };
    const Case cases[] = {
        {"header line that never ends",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", QByteArray(4096, 'a'), 431},
        {"header lines that never end", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-More: " + QByteArray(100, 'b') + "\r\n", 431},
        {"request line that never ends", "GET /", QByteArray(4096, 'c'), 431},
        {"GET with a body",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n",
         {},
         413},
        {"chunked GET",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         {},
         413},
        {"chunked POST",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         {},
         405},
    };
    for (const Case &c : cases) {
        RawConnection client(Page());
        qint64 sent = 0;
        const auto more = [&] {
            QTcpSocket &s = client.Socket();
            while (!c.more.isEmpty() && s.state() == QAbstractSocket::ConnectedState &&
                   s.bytesToWrite() < 64 * 1024 && !client.Answered() && sent < 4 * 1024 * 1024) {
                s.write(c.more);
                sent += c.more.size();
            }
        };
        QObject::connect(&client.Socket(), &QTcpSocket::bytesWritten, more);
        client.Socket().write(c.start);
        more();
        ASSERT_TRUE(client.WaitAnswered()) << c.name << ": no answer after " << sent << " bytes";
        EXPECT_EQ(client.Status(), c.status) << c.name;
        EXPECT_EQ(client.Header("connection"), "close") << c.name;
        EXPECT_TRUE(client.WaitClosed()) << c.name;
    }
    EXPECT_EQ(HttpGet(Page(), "/").status, 200) << "the server serves on";
}

// Requests a client sends on ahead on one connection are each answered, in turn.
TEST_F(GuardedPort, RequestsSentOnAheadAreAnsweredInTurn)
{
    Start();
    RawConnection client(Page());
    client.Socket().write(
        "GET /api/benches HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "HEAD /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(client.WaitClosed());
    const QByteArray received = client.Received();
    EXPECT_EQ(received.count("HTTP/1.1 200 OK"), 3) << received.constData();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK")) << received.constData();
    EXPECT_TRUE(received.endsWith("<!doctype html><title>lab</title>")) << received.constData();
}

// With a short deadline: a connection that sends nothing, half a head, or nothing more after its
// answer is closed; a live page's stream, which owes no request, is not.
TEST_F(GuardedPort, ConnectionWithoutAWholeRequestIsClosed)
{
    Start("400");
    StreamClient page(Page());
    ASSERT_TRUE(page.Next()) << "the snapshot";

    // As many as the system queues for the server at once, so that each is surely taken.
    std::list<RawConnection> idle;
    for (int i = 0; i < 40; ++i)
        idle.emplace_back(Page());
    RawConnection half(Page());
    half.Socket().write("GET /api/benches HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    RawConnection kept(Page());
    kept.Socket().write("GET /api/benches HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](const RawConnection &c) { return c.Closed(); });
        },
        Bound))
        << "idle connections still open";
    for (const RawConnection &c : idle)
        EXPECT_TRUE(c.Received().isEmpty()) << "an idle connection is closed without a word";
    ASSERT_TRUE(half.WaitAnswered());
    EXPECT_EQ(half.Status(), 408);
    EXPECT_TRUE(half.WaitClosed());
    ASSERT_TRUE(kept.WaitAnswered());
    EXPECT_EQ(kept.Status(), 200);
    EXPECT_TRUE(kept.WaitClosed()) << "kept alive and idle after its answer";

    // The page's stream lives on and still brings what happens.
    ASSERT_TRUE(page.Connected());
    TestClient bench(lab_->BrokerPort());
    ASSERT_EQ(bench.WaitConnected(), 0);
    ASSERT_TRUE(
        bench.Publish("lab/late/A0", BenchPayload(0, 321, QDateTime::currentMSecsSinceEpoch())));
    const auto batch = page.Next();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->name, "batch");
}

// Connections past the bound are told so and closed; once they go, new ones are served again.
TEST_F(GuardedPort, OpenConnectionsAreBounded)
{
    Start("600000");
    constexpr int MostConnections = 512;
    // Each held connection is known to the server by its answered request (kept alive after
    // it); a few at a time, as the system's queue of connections not yet taken is short.
    std::list<RawConnection> held;
    while (held.size() < MostConnections) {
        std::vector<RawConnection *> batch;
        for (int i = 0; i < 32 && held.size() < MostConnections; ++i) {
            held.emplace_back(Page());
            held.back().Socket().write("GET /api/benches HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            batch.push_back(&held.back());
        }
        for (RawConnection *c : batch) {
            ASSERT_TRUE(c->WaitAnswered()) << held.size();
            ASSERT_EQ(c->Status(), 200);
        }
    }
    RawConnection over(Page());
    over.Socket().write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(over.WaitAnswered());
    EXPECT_EQ(over.Status(), 503);
    EXPECT_EQ(over.Header("retry-after"), "10");
    EXPECT_TRUE(over.WaitClosed());

    held.clear();
    EXPECT_TRUE(WaitUntil([&] { return HttpGet(Page(), "/").status == 200; }, Bound));
}

// Live pages past the bound get 503 with Retry-After (the page tries again by itself); a place
// that frees up is taken again.
TEST_F(GuardedPort, LiveStreamsAreBounded)
{
    Start();
    constexpr int MostStreams = 128;
    std::list<StreamClient> pages;
    for (int i = 0; i < MostStreams; ++i) {
        pages.emplace_back(Page());
        ASSERT_TRUE(pages.back().Next()) << "page " << i;
    }
    RawConnection over(Page());
    over.Socket().write(
        "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    ASSERT_TRUE(over.WaitAnswered());
    EXPECT_EQ(over.Status(), 503);
    EXPECT_EQ(over.Header("retry-after"), "10");
    EXPECT_TRUE(over.Received().contains("too many live pages"));

    pages.front().Close();
    pages.pop_front();
    EXPECT_TRUE(WaitUntil(
        [&] {
            StreamClient again(Page());
            const auto snapshot = again.Next();
            return snapshot && snapshot->name == "snapshot";
        },
        Bound));
}

// A page that comes back after a while of a busy lab gets everything it missed at once, many
// megabytes: more than a page may fall behind by later, and it must reach a page that reads
// slowly all the same. (A large lab's snapshot opens a page the same way.)
TEST_F(GuardedPort, WhatAReturningPageMissedReachesItHoweverLarge)
{
    Start();
    StreamClient first(Page());
    const auto snapshot = first.Next();
    ASSERT_TRUE(snapshot);
    first.Close();

    // Long names make long readings in the stream: 48 000 readings, about 9 MB.
    constexpr int Benches = 40;
    constexpr int Inputs = 4;
    constexpr int Readings = 300;
    TestClient bench(lab_->BrokerPort());
    ASSERT_EQ(bench.WaitConnected(), 0);
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch() - Readings * 1000;
    QByteArray last;
    for (int b = 0; b < Benches; ++b) {
        last = "bench-" + QByteArray::number(b).rightJustified(3, '0') + '-' + QByteArray(54, 'n');
        std::vector<std::pair<QByteArray, QByteArray>> messages;
        for (int r = 0; r < Readings; ++r) {
            for (int input = 0; input < Inputs; ++input)
                messages.emplace_back(
                    "lab/" + last + "/A" + QByteArray::number(input),
                    BenchPayload(input, std::uint16_t(513 + 2 * ((b * 7 + r * 13 + input) % 255)),
                                 start + r * 1000 + input));
        }
        ASSERT_TRUE(bench.PublishAll(messages));
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            return lastReading(Page(), QString::fromUtf8(last), "A3") ==
                   start + (Readings - 1) * 1000 + 3;
        },
        Bound));

    StreamClient page(Page(), snapshot->id, 16 * 1024);
    int readings = 0;
    while (readings < Benches * Inputs * Readings) {
        const auto event = page.Next();
        ASSERT_TRUE(event) << "the page was dropped after " << readings << " readings";
        ASSERT_EQ(event->name, "batch");
        readings += int(event->data.object().value("readings").toArray().size());
    }
    EXPECT_EQ(readings, Benches * Inputs * Readings);
    EXPECT_GT(page.BodyBytes(), 8 * 1024 * 1024) << "what it missed: many megabytes";

    // A new page, as slow, gets the whole lab with its sparklines.
    StreamClient fresh(Page(), {}, 16 * 1024);
    const auto whole = fresh.Next();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->name, "snapshot");
    EXPECT_EQ(whole->data.object().value("benches").toArray().size(), Benches);
    EXPECT_GT(fresh.BodyBytes(), 512 * 1024);
}

} // namespace
