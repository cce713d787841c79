// meterlab as a teacher runs it, against real parts: its own Mosquitto (ACL, logins), the page's
// files and the paths refused, the live stream's snapshot, batches and resume, and benches of
// boardsim and meterlog --publish whose records /lab.csv must equal through a logger killed, a
// broker killed and meterlab itself restarted. A hostile publisher is counted and changes
// nothing else.
#include "core/reading.h"
#include "core/record_line.h"
#include "lab/session_folder.h"
#include "publish/broker_session.h"
#include "publish/reading_message.h"
#include "tests/meterlab/bench_payload.h"
#include "tests/meterlab/lab_client.h"
#include "tests/meterlab/test_client.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"
#include "tests/support/free_port.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/record_file.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

QJsonObject benchOf(const HttpAnswer &answer, const QString &name)
{
    for (const QJsonValue &bench :
         answer.Json().object().value(QStringLiteral("benches")).toArray()) {
        if (bench.toObject().value(QStringLiteral("name")).toString() == name)
            return bench.toObject();
    }
    return {};
}

// The reading the lab holds last for a bench's input, -1 when none.
int lastReading(quint16 port, const QString &bench, const QString &input)
{
    const QJsonObject last =
        benchOf(HttpGet(port, "/api/benches"), bench).value(QStringLiteral("last")).toObject();
    return last.contains(input)
               ? last.value(input).toObject().value(QStringLiteral("reading")).toInt(-1)
               : -1;
}

QString statusOf(quint16 port, const QString &bench)
{
    return benchOf(HttpGet(port, "/api/benches"), bench).value(QStringLiteral("status")).toString();
}

// The readings of stream events, as "bench/input=reading".
QStringList readingsOf(const StreamEvent &event)
{
    QStringList readings;
    for (const QJsonValue &r : event.data.object().value(QStringLiteral("readings")).toArray()) {
        const QJsonObject o = r.toObject();
        readings << QStringLiteral("%1/%2=%3")
                        .arg(o.value(QStringLiteral("bench")).toString(),
                             o.value(QStringLiteral("input")).toString())
                        .arg(o.value(QStringLiteral("reading")).toInt());
    }
    return readings;
}

class Meterlab : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("page")));
        write(dir_.filePath(QStringLiteral("page/index.html")),
              "<!doctype html><title>lab</title>");
        write(dir_.filePath(QStringLiteral("secret.txt")), "do-not-serve");
    }
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString StateHome() const { return dir_.filePath(QStringLiteral("state")); }
    QStringList PageArgs() const { return {"--page-dir", dir_.filePath(QStringLiteral("page"))}; }
    void Start(QStringList args = {},
               QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        lab_ = std::make_unique<MeterlabProcess>(StateHome(), PageArgs() + args, env);
        ASSERT_TRUE(lab_->WaitStarted()) << lab_->Errors().toStdString();
    }
    quint16 Page() const { return lab_->PagePort(); }

    QTemporaryDir dir_;
    std::unique_ptr<MeterlabProcess> lab_;
};

TEST_F(Meterlab, OwnBrokerTakesBenchesUnderItsPrefixOnly)
{
    Start();
    EXPECT_NE(lab_->BrokerPort(), 1883) << "METERLAB_BROKER_PORT=0 asks for any free port";
    EXPECT_TRUE(
        QFileInfo(StateHome() + QStringLiteral("/meters/lab/broker/mosquitto.conf")).isFile());
    EXPECT_EQ(QFileInfo(StateHome() + QStringLiteral("/meters/lab")).permissions().toInt() & 0x0077,
              0)
        << "the state folder is the teacher's alone";

    TestClient bench(lab_->BrokerPort());
    ASSERT_EQ(bench.WaitConnected(), 0);
    ASSERT_TRUE(bench.Subscribe("other/#"));
    ASSERT_TRUE(bench.Subscribe("lab/marker/#"));
    ASSERT_TRUE(bench.Publish("lab/bench1/status", "online", true));
    ASSERT_TRUE(
        bench.Publish("lab/bench1/A0", BenchPayload(0, 512, QDateTime::currentMSecsSinceEpoch())));
    EXPECT_TRUE(WaitUntil([&] { return lastReading(Page(), "bench1", "A0") == 512; }, Bound));

    // Outside the prefix the broker passes nothing on: the marker, published after, comes alone.
    ASSERT_TRUE(bench.Publish("other/x", "outside"));
    ASSERT_TRUE(bench.Publish("lab/marker/A0", "after"));
    ASSERT_TRUE(WaitUntil([&] { return bench.Topics().contains("lab/marker/A0"); }, Bound));
    EXPECT_EQ(bench.Topics(), QList<QByteArray>{"lab/marker/A0"});

    EXPECT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
}

TEST_F(Meterlab, LabPasswordFileMakesEveryClientLogIn)
{
    const QString passwords = dir_.filePath(QStringLiteral("lab-passwords"));
    write(passwords, "ana:pw-ana-77\nbeto:pw-beto-12\n");
    Start({"--lab-password-file", passwords});

    TestClient wrong(lab_->BrokerPort(), "ana", "pw-beto-12");
    EXPECT_EQ(wrong.WaitConnected(), 5) << "not authorised";
    TestClient anonymous(lab_->BrokerPort());
    EXPECT_EQ(anonymous.WaitConnected(), 5);
    TestClient ana(lab_->BrokerPort(), "ana", "pw-ana-77");
    ASSERT_EQ(ana.WaitConnected(), 0);
    // meterlab logs in as itself and sees her bench.
    ASSERT_TRUE(
        ana.Publish("lab/ana/A1", BenchPayload(1, 300, QDateTime::currentMSecsSinceEpoch())));
    EXPECT_TRUE(WaitUntil([&] { return lastReading(Page(), "ana", "A1") == 300; }, Bound));
    // The lab's file is read, never changed; the broker's copy is hashed.
    QFile copy(StateHome() + QStringLiteral("/meters/lab/broker/passwords"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray hashed = copy.readAll();
    EXPECT_TRUE(hashed.startsWith("ana:$"));
    EXPECT_FALSE(hashed.contains("pw-ana-77"));
    EXPECT_EQ(copy.permissions().toInt() & 0x0077, 0);
}

TEST_F(Meterlab, ServesThePageAndNothingOutsideIt)
{
    Start();
    const HttpAnswer index = HttpGet(Page(), "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.headers.value("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(index.headers.value("cache-control"), "no-cache");
    EXPECT_EQ(index.body, "<!doctype html><title>lab</title>");
    const HttpAnswer head = HttpGet(Page(), "/index.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length"), "33");
    EXPECT_TRUE(head.body.isEmpty());

    for (const char *target : {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                               "/%2e%2e%2fsecret.txt", "/index.html%00", "/..%5csecret.txt",
                               "/nothing.js", "/benches/nobody.csv", "/api/benches/nobody/trend"}) {
        const HttpAnswer refused = HttpGet(Page(), target);
        EXPECT_EQ(refused.status, 404) << target;
        EXPECT_FALSE(refused.body.contains("do-not-serve")) << target;
    }
    for (const char *method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        const HttpAnswer refused = HttpGet(Page(), "/", method);
        EXPECT_EQ(refused.status, 405) << method;
        EXPECT_EQ(refused.headers.value("allow"), "GET, HEAD") << method;
    }
}

TEST_F(Meterlab, StreamSnapshotThenBatchesAndResumeWithoutGapOrRepeat)
{
    Start();
    TestClient bench(lab_->BrokerPort());
    ASSERT_EQ(bench.WaitConnected(), 0);
    std::int64_t time = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 100, time)));
    ASSERT_TRUE(WaitUntil([&] { return lastReading(Page(), "b1", "A0") == 100; }, Bound));

    // A page opened late is complete at once.
    StreamClient page(Page());
    const auto snapshot = page.Next();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(page.Head().contains("Content-Type: text/event-stream"));
    EXPECT_EQ(snapshot->name, "snapshot");
    const QJsonArray benches = snapshot->data.object().value(QStringLiteral("benches")).toArray();
    ASSERT_EQ(benches.size(), 1);
    EXPECT_EQ(benches[0].toObject().value(QStringLiteral("name")).toString(), "b1");

    // A watcher that never leaves sees every batch.
    StreamClient watcher(Page());
    ASSERT_TRUE(watcher.Next());
    auto nextReadings = [](StreamClient &client, QByteArray &lastId) {
        const auto event = client.Next();
        if (!event)
            return QStringList{QStringLiteral("no event")};
        lastId = event->id;
        return event->name == "batch" ? readingsOf(*event)
                                      : QStringList{QString::fromLatin1(event->name)};
    };

    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 101, ++time)));
    QByteArray pageId, watcherId;
    EXPECT_EQ(nextReadings(page, pageId), QStringList{"b1/A0=101"});
    EXPECT_EQ(nextReadings(watcher, watcherId), QStringList{"b1/A0=101"});

    // The page goes away; three readings in two batches come meanwhile.
    page.Close();
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 102, ++time)));
    QStringList missed = nextReadings(watcher, watcherId);
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 103, ++time)));
    ASSERT_TRUE(bench.Publish("lab/b1/A1", BenchPayload(1, 104, ++time)));
    while (missed.size() < 3 && !missed.contains(QStringLiteral("no event")))
        missed += nextReadings(watcher, watcherId);
    ASSERT_EQ(missed, (QStringList{"b1/A0=102", "b1/A0=103", "b1/A1=104"}));

    // Back with its last id: exactly what it missed, no snapshot, nothing twice.
    StreamClient back(Page(), pageId);
    QStringList resumed;
    QByteArray backId;
    while (backId != watcherId) {
        const QStringList got = nextReadings(back, backId);
        ASSERT_FALSE(got.contains(QStringLiteral("snapshot")) ||
                     got.contains(QStringLiteral("no event")))
            << got.join(' ').toStdString();
        resumed += got;
    }
    EXPECT_EQ(resumed, missed);
    // And from then on, live.
    ASSERT_TRUE(bench.Publish("lab/b1/A2", BenchPayload(2, 105, ++time)));
    EXPECT_EQ(nextReadings(back, backId), QStringList{"b1/A2=105"});

    // An id of another meterlab (one restarted since) gets a snapshot.
    StreamClient stranger(Page(), "0badbeef.3");
    const auto first = stranger.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "snapshot");
}

// A hostile publisher: markup in a name, a payload of 2 kB, junk JSON, a wrong volts figure,
// topics too deep, and 501 benches. Each counted; the lab keeps answering.
TEST_F(Meterlab, HostilePublisherIsCountedAndChangesNothingElse)
{
    Start();
    TestClient hostile(lab_->BrokerPort());
    ASSERT_EQ(hostile.WaitConnected(), 0);
    const std::int64_t time = QDateTime::currentMSecsSinceEpoch();
    const QByteArray markup = "<img src=x onerror=alert(1)>";
    std::vector<std::pair<QByteArray, QByteArray>> messages{
        {"lab/" + markup + "/A0", BenchPayload(0, 77, time)},
        {"lab/big/A0", QByteArray(2048, '{')},
        {"lab/junk/A0", "{\"time\":\"yesterday\",\"input\":\"A0\",\"reading\":-1}"},
        {"lab/junk/A1", BenchPayload(0, 5, time)}, // A0's reading on A1's topic
        {"lab/deep/er/A0", BenchPayload(0, 5, time)},
    };
    for (int i = 0; i < 501; ++i)
        messages.emplace_back("lab/many" + QByteArray::number(i) + "/A0", BenchPayload(0, 1, time));
    ASSERT_TRUE(hostile.PublishAll(messages));

    QJsonObject ignored;
    ASSERT_TRUE(WaitUntil(
        [&] {
            ignored = HttpGet(Page(), "/api/benches")
                          .Json()
                          .object()
                          .value(QStringLiteral("ignored"))
                          .toObject();
            return ignored.value(QStringLiteral("ignoredBenches")).toInt() > 0;
        },
        Bound))
        << QJsonDocument(ignored).toJson().toStdString() << lab_->Errors().toStdString();
    EXPECT_GE(ignored.value(QStringLiteral("oversized")).toInt(), 1);
    EXPECT_GE(ignored.value(QStringLiteral("badPayloads")).toInt(), 2);
    EXPECT_GE(ignored.value(QStringLiteral("badTopics")).toInt(), 1);
    const HttpAnswer benches = HttpGet(Page(), "/api/benches");
    EXPECT_EQ(lastReading(Page(), QString::fromUtf8(markup), "A0"), 77) << "a name is only a name";
    EXPECT_EQ(benches.Json().object().value(QStringLiteral("benches")).toArray().size(), 500);
    // The markup bench's CSV under its percent-encoded name.
    const HttpAnswer csv = HttpGet(Page(), "/benches/" + markup.toPercentEncoding() + ".csv");
    EXPECT_EQ(csv.status, 200);
    EXPECT_TRUE(csv.body.startsWith("time,input,reading,volts\n"));
    EXPECT_TRUE(lab_->Errors().contains(QLatin1String("500")));
    EXPECT_EQ(HttpGet(Page(), "/").status, 200);
}

// A bench's clock cannot poison it: a reading dated 9999-12-31 is refused and counted and the
// true ones after it are taken; a repeat is counted; the bench's clock set back 10 minutes loses
// nothing (its readings in /lab.csv, counted out of order, the last one its input's value) and
// the bench stays online; and after meterlab restarts, reading its session back, the bench's
// next reading is taken.
TEST_F(Meterlab, AReadingsTimeCannotPoisonABench)
{
    Start();
    TestClient bench(lab_->BrokerPort());
    ASSERT_EQ(bench.WaitConnected(), 0);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    constexpr std::int64_t Year9999 = 253'402'214'400'000;
    constexpr std::int64_t TenMinutes = 10 * 60 * 1000;
    ASSERT_TRUE(bench.PublishAll({
        {"lab/b/A0", BenchPayload(0, 100, now)},
        {"lab/b/A0", BenchPayload(0, 101, Year9999)},
        {"lab/b/A0", BenchPayload(0, 102, now + 100)},
        {"lab/b/A0", BenchPayload(0, 102, now + 100)},
        {"lab/b/A0", BenchPayload(0, 103, now + 200 - TenMinutes)},
        {"lab/b/A0", BenchPayload(0, 104, now + 300 - TenMinutes)},
    }));
    QJsonObject ignored;
    ASSERT_TRUE(WaitUntil(
        [&] {
            ignored = HttpGet(Page(), "/api/benches")
                          .Json()
                          .object()
                          .value(QStringLiteral("ignored"))
                          .toObject();
            return ignored.value(QStringLiteral("outOfOrder")).toInt() == 2;
        },
        Bound))
        << QJsonDocument(ignored).toJson().toStdString();
    EXPECT_EQ(ignored.value(QStringLiteral("ahead")).toInt(), 1);
    EXPECT_EQ(ignored.value(QStringLiteral("duplicates")).toInt(), 1);
    EXPECT_EQ(lastReading(Page(), "b", "A0"), 104) << "what the board reads now, not 102";
    EXPECT_EQ(statusOf(Page(), "b"), "online");
    // The session's files follow with the next batch.
    QList<int> kept;
    EXPECT_TRUE(WaitUntil(
        [&] {
            kept.clear();
            for (const QByteArray &line : HttpGet(Page(), "/lab.csv").body.split('\n'))
                if (line.startsWith("b,"))
                    kept << line.split(',').value(3).toInt();
            return kept.size() >= 4;
        },
        Bound));
    EXPECT_EQ(kept, QList<int>({100, 102, 103, 104}));

    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    Start();
    TestClient again(lab_->BrokerPort());
    ASSERT_EQ(again.WaitConnected(), 0);
    EXPECT_EQ(lastReading(Page(), "b", "A0"), 104) << "read back as it came";
    ASSERT_TRUE(again.Publish("lab/b/A0", BenchPayload(0, 105, now + 400)));
    EXPECT_TRUE(WaitUntil([&] { return lastReading(Page(), "b", "A0") == 105; }, Bound));
}

// The statuses of the "locker" benches the lab's broker holds retained, as a client subscribing
// now gets them: the marker published after the subscription comes after every one of them.
QList<QByteArray> retainedLockers(quint16 brokerPort)
{
    TestClient look(brokerPort);
    if (look.WaitConnected() != 0 || !look.Subscribe("lab/+/status") ||
        !look.Publish("lab/retained-marker/status", "offline") ||
        !WaitUntil([&] { return look.Topics().contains("lab/retained-marker/status"); }, Bound))
        return {"(no answer)"};
    QList<QByteArray> lockers;
    for (const QByteArray &topic : look.Topics()) {
        if (topic.startsWith("lab/locker"))
            lockers << topic;
    }
    return lockers;
}

QStringList benchNames(quint16 pagePort)
{
    QStringList names;
    for (const QJsonValue &bench : HttpGet(pagePort, "/api/benches")
                                       .Json()
                                       .object()
                                       .value(QStringLiteral("benches"))
                                       .toArray())
        names << bench.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// Benches as students run them: boardsim and meterlog --publish, each with its own record.
class MeterlabBenches : public Meterlab
{
  protected:
    struct Bench {
        QString name;
        std::unique_ptr<BoardsimProcess> board;
        std::unique_ptr<QProcess> logger;
        QString record;
        QByteArray errors;
    };

    void StartBench(const QString &name, const QString &url, const QStringList &extra = {})
    {
        Bench bench;
        bench.name = name;
        bench.board = std::make_unique<BoardsimProcess>();
        ASSERT_TRUE(bench.board->Started()) << bench.board->Errors().toStdString();
        bench.record = dir_.filePath(name + QStringLiteral(".csv"));
        bench.logger = std::make_unique<QProcess>();
        bench.logger->start(QStringLiteral(METERLOG_PATH),
                            QStringList{"--device", bench.board->Path(), "--output", bench.record,
                                        "--publish", url + QLatin1Char('/') + name} +
                                extra);
        ASSERT_TRUE(bench.logger->waitForStarted());
        benches_.push_back(std::move(bench));
    }
    // The record's reading lines, and the lab's lines of that bench without the bench column.
    static QList<QByteArray> recordLines(const QString &path)
    {
        QList<QByteArray> lines = RecordFileLines(path);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    QList<QByteArray> labLines(const QByteArray &labCsv, const QString &bench) const
    {
        QList<QByteArray> lines;
        const QByteArray prefix = bench.toUtf8() + ',';
        for (const QByteArray &line : labCsv.split('\n')) {
            if (line.startsWith(prefix))
                lines.append(line.mid(prefix.size()));
        }
        return lines;
    }
    bool recordsHold(qsizetype lines) const
    {
        for (const Bench &bench : benches_) {
            if (recordLines(bench.record).size() < lines)
                return false;
        }
        return true;
    }
    // Every logger back on the broker after it went away (the times-th time), as each says on
    // standard error.
    bool BenchesConnectedAgain(int times = 1)
    {
        return WaitUntil(
            [&] {
                for (Bench &bench : benches_) {
                    bench.errors += bench.logger->readAllStandardError();
                    if (bench.errors.count("connected again") < times)
                        return false;
                }
                return true;
            },
            Bound);
    }
    // Each logger ended by SIGTERM with status 0: every reading of its record reached the
    // broker (status 8 would say some did not).
    void StopBenches()
    {
        for (Bench &bench : benches_) {
            if (bench.logger->state() == QProcess::NotRunning)
                continue;
            bench.logger->terminate();
            ASSERT_TRUE(bench.logger->waitForFinished(30000));
            EXPECT_EQ(bench.logger->exitCode(), 0)
                << bench.name.toStdString() << ": "
                << (bench.errors + bench.logger->readAllStandardError()).toStdString();
        }
    }
    // /lab.csv holds, per bench, exactly its record: nothing missing, nothing twice.
    void ExpectLabEqualsRecords()
    {
        QByteArray lab;
        qint64 announced = -1;
        const bool complete = WaitUntil(
            [&] {
                const HttpAnswer answer = HttpGet(Page(), "/lab.csv");
                lab = answer.body;
                announced = answer.headers.value("content-length", "-1").toLongLong();
                for (const Bench &bench : benches_) {
                    if (labLines(lab, bench.name).size() < recordLines(bench.record).size())
                        return false;
                }
                return true;
            },
            Bound);
        EXPECT_TRUE(complete);
        // A short body would hold a cut last line that passes for one of the bench's.
        EXPECT_EQ(lab.size(), announced);
        // What the lab refused (duplicates above all) tells a lost reading's story.
        const QByteArray ignored = QJsonDocument(HttpGet(Page(), "/api/benches")
                                                     .Json()
                                                     .object()
                                                     .value(QStringLiteral("ignored"))
                                                     .toObject())
                                       .toJson(QJsonDocument::Compact);
        EXPECT_TRUE(lab.startsWith("bench,time,input,reading,volts\n"));
        for (const Bench &bench : benches_) {
            const QList<QByteArray> record = recordLines(bench.record);
            const QList<QByteArray> taken = labLines(lab, bench.name);
            EXPECT_GT(record.size(), 0);
            EXPECT_TRUE(taken == record) << bench.name.toStdString() << ": "
                                         << differences(record, taken).toStdString() << "\n"
                                         << "ignored: " << ignored.toStdString() << "\n"
                                         << lab_->Errors().toStdString();
            const HttpAnswer own = HttpGet(Page(), "/benches/" + bench.name.toUtf8() + ".csv");
            EXPECT_TRUE(own.body == RecordFileLines(bench.record).join('\n') + '\n')
                << bench.name.toStdString();
        }
    }
    // What the lab lacks of a record and what it holds more (or twice), for a failure's message.
    static QString differences(const QList<QByteArray> &record, const QList<QByteArray> &taken)
    {
        QStringList said{
            QStringLiteral("record %1 lines, lab %2").arg(record.size()).arg(taken.size())};
        for (qsizetype i = 0; i < record.size(); ++i) {
            const QByteArray &line = record[i];
            if (taken.count(line) != 1)
                said << QStringLiteral("%1x in the lab: line %2: %3")
                            .arg(taken.count(line))
                            .arg(i + 1)
                            .arg(QString::fromUtf8(line));
            if (said.size() > 20)
                break;
        }
        for (const QByteArray &line : taken) {
            if (!record.contains(line))
                said << QStringLiteral("not in the record: ") + QString::fromUtf8(line);
            if (said.size() > 40)
                break;
        }
        return said.join(QLatin1Char('\n'));
    }

    std::vector<Bench> benches_;
};

TEST_F(MeterlabBenches, LabCsvEqualsEachLoggersRecord)
{
    Start();
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(lab_->BrokerPort());
    StartBench(QStringLiteral("bench1"), url);
    StartBench(QStringLiteral("bench2"), url);
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(40); }, Bound));
    StopBenches();
    ExpectLabEqualsRecords();
    EXPECT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "offline"; }, Bound))
        << "a logger's end says offline";

    const HttpAnswer head = HttpGet(Page(), "/lab.csv", "HEAD");
    EXPECT_EQ(head.headers.value("content-disposition"), "attachment; filename=\"lab.csv\"");
    EXPECT_EQ(head.headers.value("content-length").toLongLong(),
              HttpGet(Page(), "/lab.csv").body.size());
    EXPECT_TRUE(head.body.isEmpty());
    // The bench view's trend: the session's readings of each input, thinned on request.
    const HttpAnswer trend = HttpGet(Page(), "/api/benches/bench1/trend?points=10");
    EXPECT_EQ(trend.status, 200);
    EXPECT_EQ(trend.headers.value("content-type"), "application/json");
    const QJsonObject series = trend.Json().object().value(QStringLiteral("series")).toObject();
    EXPECT_FALSE(series.value(QStringLiteral("A0")).toArray().isEmpty())
        << trend.body.toStdString();
    EXPECT_EQ(HttpGet(Page(), "/api/benches/bench1/trend?from=soon").status, 400);
}

TEST_F(MeterlabBenches, KilledLoggerIsOfflineWithinOneAndAHalfKeepAlives)
{
    Start();
    StartBench(QStringLiteral("bench1"),
               QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(lab_->BrokerPort()));
    ASSERT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "online"; }, Bound));
    ::kill(pid_t(benches_[0].logger->processId()), SIGKILL);
    QDeadlineTimer keepAlives(15000);
    EXPECT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "offline"; },
                          std::chrono::milliseconds(keepAlives.remainingTime())));
}

// A logger frozen (a laptop asleep, a process stopped) keeps its connection open and says
// nothing more: the broker takes it as gone after 1.5 keep-alives and publishes its will, and
// the page's stream says the bench is offline. Timed from the freeze, which comes after the
// logger's last word.
TEST_F(MeterlabBenches, FrozenLoggerIsOfflineWithinOneAndAHalfKeepAlives)
{
    using namespace std::chrono_literals;
    // Mosquitto 2.0 keeps its clients' time in whole seconds and acts on an expired one a
    // second or two late (16.7 to 17.8 s after the freeze, measured here); then the will goes
    // through meterlab's subscriber and its next batch, and to the test, on a busy machine.
    constexpr auto BrokerGranularity = 3s;
    constexpr auto Delivery = 2s;
    constexpr std::chrono::milliseconds OfflineBound =
        platform::mqtt::PublisherKeepAlive * 3 / 2 + BrokerGranularity + Delivery;

    Start();
    StartBench(QStringLiteral("bench1"),
               QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(lab_->BrokerPort()));
    ASSERT_TRUE(WaitUntil([&] { return lastReading(Page(), "bench1", "A0") >= 0; }, Bound));
    StreamClient page(Page());
    ASSERT_TRUE(page.Next()) << "the snapshot";

    const pid_t logger = pid_t(benches_[0].logger->processId());
    ASSERT_EQ(::kill(logger, SIGSTOP), 0);
    const auto resume = qScopeGuard([logger] { ::kill(logger, SIGCONT); });
    QElapsedTimer frozen;
    frozen.start();
    const auto saysOffline = [](const StreamEvent &event) {
        for (const QJsonValue &bench :
             event.data.object().value(QStringLiteral("benches")).toArray()) {
            const QJsonObject b = bench.toObject();
            if (b.value(QStringLiteral("name")).toString() == QStringLiteral("bench1") &&
                b.value(QStringLiteral("status")).toString() == QStringLiteral("offline"))
                return true;
        }
        return false;
    };
    bool offline = false;
    const auto sinceFrozen = [&] { return std::chrono::milliseconds(frozen.elapsed()); };
    while (!offline && sinceFrozen() < 3 * OfflineBound) {
        const auto event = page.Next();
        ASSERT_TRUE(event) << "no event for a while, or the stream ended";
        offline = saysOffline(*event);
    }
    const std::chrono::milliseconds took = sinceFrozen();
    ASSERT_TRUE(offline) << "still not offline after " << took.count() << " ms";
    EXPECT_LE(took, OfflineBound) << took.count() << " ms";
    EXPECT_EQ(statusOf(Page(), "bench1"), "offline");

    // Awake again, it connects again by itself, after its own growing waits between attempts.
    ::kill(logger, SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "online"; }, 2 * Bound))
        << lab_->Errors().toStdString()
        << (benches_[0].errors + benches_[0].logger->readAllStandardError()).toStdString();
}

// The broker killed and started again, then meterlab stopped and started again, while two
// benches publish: over the whole run no reading missing from /lab.csv, none twice.
TEST_F(MeterlabBenches, NothingLostOrRepeatedThroughBrokerAndMeterlabRestarts)
{
    MosquittoBroker broker(BrokerSetup::Durable());
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    const QStringList viaBroker{"--broker", broker.Url(QStringLiteral("lab"))};
    Start(viaBroker);
    StartBench(QStringLiteral("bench1"), broker.Url(QStringLiteral("lab")));
    StartBench(QStringLiteral("bench2"), broker.Url(QStringLiteral("lab")));
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(20); }, Bound));

    broker.Kill();
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(60); }, Bound)) << "the records go on";
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return lab_->Errors().contains(QLatin1String("connected again")); },
                          Bound));
    ASSERT_TRUE(BenchesConnectedAgain());

    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(100); }, Bound));
    Start(viaBroker);
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(140); }, Bound));
    StopBenches();
    ExpectLabEqualsRecords();
}

// The session folders of the state folder, by name (session-YYYY-MM-DD, then .1, .2...).
QStringList sessionFolders(const QString &stateHome)
{
    return QDir(stateHome + QStringLiteral("/meters/lab"))
        .entryList({QStringLiteral("session-*")}, QDir::Dirs, QDir::Name);
}

// A folder's lab.csv lines of one bench, the bench column left out.
QList<QByteArray> sessionLines(const QString &folder, const QString &bench)
{
    QFile file(folder + QStringLiteral("/lab.csv"));
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray prefix = bench.toUtf8() + ',';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            lines.append(line.mid(prefix.size()));
    return lines;
}

// meterlab stopped while two benches publish, then started with --new-session: each reading of
// a logger's record is in exactly one of the two sessions, the earlier one holding every reading
// dated before the new one began, the new one every reading dated since (a reading dated while
// meterlab was starting may be in either).
TEST_F(MeterlabBenches, NewSessionStartsCleanAndLosesNothing)
{
    Start();
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(lab_->BrokerPort());
    // The benches find the broker on the same port after the restart.
    const QString port = QString::number(lab_->BrokerPort());
    StartBench(QStringLiteral("bench1"), url);
    StartBench(QStringLiteral("bench2"), url);
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(40); }, Bound));
    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(80); }, Bound)) << "the records go on";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("METERLAB_BROKER_PORT"), port);
    const std::int64_t begun = QDateTime::currentMSecsSinceEpoch();
    lab_ = std::make_unique<MeterlabProcess>(StateHome(), PageArgs() + QStringList{"--new-session"},
                                             env);
    ASSERT_TRUE(lab_->WaitStarted()) << lab_->Errors().toStdString();
    const std::int64_t started = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(BenchesConnectedAgain());
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(140); }, Bound));
    StopBenches();
    ASSERT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench2") == "offline"; }, Bound));
    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();

    const QStringList folders = sessionFolders(StateHome());
    ASSERT_EQ(folders.size(), 2) << folders.join(' ').toStdString();
    const QString base = StateHome() + QStringLiteral("/meters/lab/");
    const QString earlier = base + folders[1]; // session-...-DD.1
    const QString current = base + folders[0];
    for (const Bench &bench : benches_) {
        const QList<QByteArray> record = recordLines(bench.record);
        const QList<QByteArray> before = sessionLines(earlier, bench.name);
        const QList<QByteArray> since = sessionLines(current, bench.name);
        QStringList wrong;
        for (const QByteArray &line : record) {
            const auto r = core::ParseRecordLine(line.toStdString());
            ASSERT_TRUE(r);
            const std::int64_t t = r->moment.utcMilliseconds;
            const qsizetype inBefore = before.count(line), inSince = since.count(line);
            if (inBefore + inSince != 1 || (t < begun && inBefore != 1) ||
                (t > started && inSince != 1))
                wrong << QStringLiteral("%1 (%2): earlier session %3x, new session %4x")
                             .arg(QString::fromUtf8(line), t < begun ? QStringLiteral("before")
                                                           : t > started
                                                               ? QStringLiteral("since")
                                                               : QStringLiteral("while starting"))
                             .arg(inBefore)
                             .arg(inSince);
        }
        EXPECT_TRUE(wrong.isEmpty())
            << bench.name.toStdString() << ": record " << record.size() << ", earlier "
            << before.size() << ", new " << since.size() << "\n"
            << wrong.mid(0, 10).join('\n').toStdString() << "\n"
            << lab_->Errors().toStdString();
        EXPECT_EQ(before.size() + since.size(), record.size()) << bench.name.toStdString();
    }
}

// meterlab's own broker through restarts of meterlab and of the broker, with a session of earlier
// today big enough to take meterlab seconds to read back: the benches reconnect to the broker
// before meterlab does, and what they publish meanwhile must wait there for meterlab.
class MeterlabRestarts : public MeterlabBenches
{
  protected:
    // 1.5 million readings: about a second to read back on a quiet machine, more than the
    // benches' first wait before they knock again.
    static constexpr int EarlierBenches = 200;
    static constexpr int EarlierReadings = 7500; // each

    void SetUp() override
    {
        MeterlabBenches::SetUp();
        brokerPort_ = FreeLoopbackPort();
        ASSERT_NE(brokerPort_, 0);
        env_.insert(QStringLiteral("METERLAB_BROKER_PORT"), QString::number(brokerPort_));
        ASSERT_NO_FATAL_FAILURE(writeEarlierSession());
    }

    // Today's session as an earlier meterlab left it, written straight into its folder.
    void writeEarlierSession()
    {
        const QString stateFolder = StateHome() + QStringLiteral("/meters/lab");
        ASSERT_TRUE(QDir().mkpath(stateFolder));
        ASSERT_TRUE(QFile::setPermissions(stateFolder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        lab::SessionFolder folder(stateFolder + QStringLiteral("/session-") +
                                  QDate::currentDate().toString(Qt::ISODate));
        ASSERT_TRUE(folder.Error().isEmpty()) << folder.Error().toStdString();
        const std::int64_t from = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        for (int b = 1; b <= EarlierBenches; ++b) {
            const QByteArray name = "earlier" + QByteArray::number(b);
            folder.AddBench(b, name);
            for (int i = 0; i < EarlierReadings; ++i) {
                const auto reading = std::uint16_t(i % 1024);
                folder.AddReading(b, name,
                                  core::RecordEntry{from + i * 100, 60, i % 4, reading,
                                                    core::ReadingToVolts(std::uint8_t(reading >> 8),
                                                                         std::uint8_t(reading))});
            }
        }
        folder.Flush();
        // Only the benches' records are read back: /lab.csv may stay as short as the run's.
        QFile lab(folder.LabCsvPath());
        ASSERT_TRUE(lab.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lab.write("bench,time,input,reading,volts\n");
    }

    // The lab's own broker, a child of meterlab.
    pid_t ownBrokerPid() const
    {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (text.contains("(mosquitto)") && after.value(1).toLongLong() == lab_->Pid())
                return pid_t(entry.toInt());
        }
        return 0;
    }

    // Three benches publish while meterlab is stopped and started again (its broker with it),
    // then while its broker ends and is started again by meterlab. Every reading a logger had
    // confirmed is in /lab.csv once.
    void RunRestarts(const QStringList &labArgs, const std::function<QString(int)> &urlOf,
                     const std::function<QStringList(int)> &benchArgs)
    {
        Start(labArgs, env_);
        ASSERT_EQ(lab_->BrokerPort(), brokerPort_);
        ASSERT_NO_FATAL_FAILURE(startThreeBenches(urlOf, benchArgs));

        ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
        Start(labArgs, env_);
        ASSERT_TRUE(BenchesConnectedAgain(1));
        ASSERT_TRUE(WaitUntil([&] { return recordsHold(60); }, Bound));

        // Ended from outside (SIGTERM), the broker saves first. Killed outright it could lose the
        // readings it confirmed since its last save, which no client of it can prevent.
        const pid_t broker = ownBrokerPid();
        ASSERT_NE(broker, 0);
        ASSERT_EQ(::kill(broker, SIGTERM), 0);
        ASSERT_TRUE(
            WaitUntil([&] { return lab_->Errors().contains(QLatin1String("runs again")); }, Bound))
            << lab_->Errors().toStdString();
        ASSERT_TRUE(BenchesConnectedAgain(2));
        ASSERT_TRUE(WaitUntil([&] { return recordsHold(100); }, Bound));
        StopBenches();
        sayTally();
        ExpectLabEqualsRecords();
    }

    void startThreeBenches(const std::function<QString(int)> &urlOf,
                           const std::function<QStringList(int)> &benchArgs)
    {
        for (int b = 1; b <= 3; ++b)
            StartBench(QStringLiteral("bench%1").arg(b), urlOf(b), benchArgs(b));
        ASSERT_TRUE(WaitUntil([&] { return recordsHold(20); }, Bound));
    }

    // Each bench's password in a file of its own, and the lab's file of them all.
    QString writePasswords()
    {
        QByteArray lines;
        for (int b = 1; b <= 3; ++b) {
            lines += "bench" + QByteArray::number(b) + ':' + benchPassword(b) + '\n';
            write(passwordFile(b), benchPassword(b));
        }
        const QString passwords = dir_.filePath(QStringLiteral("lab-passwords"));
        write(passwords, lines);
        return passwords;
    }
    static QByteArray benchPassword(int b) { return "pw-" + QByteArray::number(b * 7919); }
    QString passwordFile(int b) const { return dir_.filePath(QStringLiteral("pw%1").arg(b)); }

    // The run's figures per bench, for the log: what the logger confirmed, what the lab holds.
    void sayTally()
    {
        QByteArray lab;
        // Whatever the broker still holds comes in within the wait: the figures are the end's.
        WaitUntil(
            [&] {
                lab = HttpGet(Page(), "/lab.csv").body;
                for (const Bench &bench : benches_) {
                    if (labLines(lab, bench.name).size() < recordLines(bench.record).size())
                        return false;
                }
                return true;
            },
            std::chrono::milliseconds(5000));
        for (const Bench &bench : benches_) {
            const QList<QByteArray> record = recordLines(bench.record);
            const QList<QByteArray> taken = labLines(lab, bench.name);
            qsizetype missing = 0, repeated = 0;
            for (const QByteArray &line : record) {
                const qsizetype count = taken.count(line);
                missing += count == 0;
                repeated += count > 1 ? count - 1 : 0;
            }
            std::printf("%s: confirmed %lld, in /lab.csv %lld, missing %lld, repeated %lld\n",
                        qPrintable(bench.name), qlonglong(record.size()), qlonglong(taken.size()),
                        qlonglong(missing), qlonglong(repeated));
        }
    }

    quint16 brokerPort_ = 0;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

TEST_F(MeterlabRestarts, NothingLostOnItsOwnBrokerOpenToAll)
{
    const auto url = [&](int) {
        return QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(brokerPort_);
    };
    RunRestarts({}, url, [](int) { return QStringList(); });
    EXPECT_TRUE(lab_->Errors().contains(
        QLatin1String("anyone on the lab's network can publish as any bench; "
                      "--lab-password-file FILE makes each bench log in")))
        << lab_->Errors().toStdString();
}

TEST_F(MeterlabRestarts, NothingLostOnItsOwnBrokerWithLogins)
{
    const QString passwords = writePasswords();
    const auto url = [&](int b) {
        return QStringLiteral("mqtt://bench%1@127.0.0.1:%2/lab").arg(b).arg(brokerPort_);
    };
    RunRestarts({"--lab-password-file", passwords}, url, [&](int b) {
        return QStringList{"--password-file", passwordFile(b)};
    });
    EXPECT_FALSE(lab_->Errors().contains(QLatin1String("anyone on the lab's network")));
}

// A broker of the lab's own, configured as the README says (persistence, logins, meterlab's
// read right a "pattern" line), restarted while meterlab is away: the benches are back on it
// before meterlab has read its session back. (Stopped, not killed: a broker killed would lose
// what it confirmed since its last save, which no reader can help.)
TEST_F(MeterlabRestarts, NothingLostOnABrokerOfTheLabsOwn)
{
    BrokerSetup setup = BrokerSetup::Durable();
    setup.users = {{"lab", "pw-meterlab"}};
    for (int b = 1; b <= 3; ++b)
        setup.users.append({"bench" + QByteArray::number(b), benchPassword(b)});
    setup.acl = "pattern read %u/#\npattern write lab/%u/#\n";
    MosquittoBroker broker(setup);
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    writePasswords();
    write(dir_.filePath(QStringLiteral("pw-meterlab")), "pw-meterlab");
    const QStringList viaBroker{"--broker",
                                broker.Url(QStringLiteral("lab"), QStringLiteral("lab")),
                                "--password-file", dir_.filePath(QStringLiteral("pw-meterlab"))};
    Start(viaBroker);
    ASSERT_NO_FATAL_FAILURE(startThreeBenches(
        [&](int b) { return broker.Url(QStringLiteral("lab"), QStringLiteral("bench%1").arg(b)); },
        [&](int b) {
            return QStringList{"--password-file", passwordFile(b)};
        }));

    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    broker.Stop();
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(BenchesConnectedAgain(1));
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(50); }, Bound));
    Start(viaBroker);
    ASSERT_TRUE(WaitUntil([&] { return recordsHold(90); }, Bound));
    StopBenches();
    sayTally();
    ExpectLabEqualsRecords();
}

// 500 "online" statuses left retained in the lab's broker by anyone take none of the lab's 500
// places, live or brought back by a restart; a real bench is shown beside them, and a new
// session clears them from the broker.
TEST_F(MeterlabBenches, RetainedStatusesNeverLockTheLab)
{
    // One port across the restarts, so that the bench finds the lab again.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("METERLAB_BROKER_PORT"), QString::number(FreeLoopbackPort()));
    Start({}, env);
    {
        TestClient locker(lab_->BrokerPort());
        ASSERT_EQ(locker.WaitConnected(), 0);
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(
                locker.Publish("lab/locker" + QByteArray::number(i) + "/status", "online", true));
    }
    StartBench(QStringLiteral("bench1"),
               QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(lab_->BrokerPort()));
    ASSERT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "online"; }, Bound))
        << benchNames(Page()).size() << " benches; " << lab_->Errors().toStdString();
    EXPECT_EQ(benchNames(Page()), QStringList{"bench1"});

    // Started again, meterlab's subscription brings the 500 back, retained: still no place.
    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    Start({}, env);
    {
        TestClient marker(lab_->BrokerPort());
        ASSERT_EQ(marker.WaitConnected(), 0);
        ASSERT_TRUE(marker.Publish("lab/marker/A0",
                                   BenchPayload(0, 5, QDateTime::currentMSecsSinceEpoch())));
        ASSERT_TRUE(WaitUntil([&] { return lastReading(Page(), "marker", "A0") == 5; }, Bound));
    }
    EXPECT_EQ(benchNames(Page()), (QStringList{"bench1", "marker"}));
    EXPECT_EQ(retainedLockers(lab_->BrokerPort()).size(), 500);

    // A new lesson: the broker forgets them; only a bench that publishes comes back.
    ASSERT_EQ(lab_->Stop(), 0) << lab_->Errors().toStdString();
    Start({"--new-session"}, env);
    QList<QByteArray> retained;
    EXPECT_TRUE(WaitUntil(
        [&] {
            retained = retainedLockers(lab_->BrokerPort());
            return retained.isEmpty();
        },
        Bound))
        << retained.size() << " retained, the first " << retained.value(0).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return benchNames(Page()).contains("bench1"); }, Bound));
    for (const QString &name : benchNames(Page()))
        EXPECT_FALSE(name.startsWith(QLatin1String("locker"))) << name.toStdString();
    StopBenches();
}

// With logins, a bench writes only under its own name and reads nothing of the lab; meterlab and
// the readers the teacher names read every bench, Home Assistant's discovery included.
TEST_F(MeterlabBenches, EachBenchWritesOnlyAsItselfAndReadersReadAll)
{
    write(dir_.filePath(QStringLiteral("lab-passwords")),
          "ana:pw-ana\nbob:pw-bob\ncy:pw-cy\nha:pw-ha\n");
    write(dir_.filePath(QStringLiteral("pw-ana")), "pw-ana");
    Start({"--lab-password-file", dir_.filePath(QStringLiteral("lab-passwords")), "--lab-reader",
           "ha"});
    TestClient reader(lab_->BrokerPort(), "ha", "pw-ha");
    ASSERT_EQ(reader.WaitConnected(), 0);
    ASSERT_TRUE(reader.Subscribe("lab/#"));
    ASSERT_TRUE(reader.Subscribe("homeassistant/#"));

    // A real bench announced to Home Assistant: its readings and discovery reach the reader.
    StartBench(QStringLiteral("ana"),
               QStringLiteral("mqtt://ana@127.0.0.1:%1/lab").arg(lab_->BrokerPort()),
               {"--password-file", dir_.filePath(QStringLiteral("pw-ana")), "--announce",
                "homeassistant"});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return reader.Topics().contains("homeassistant/sensor/lab_ana/A0/config") &&
                   reader.Topics().contains("lab/ana/A0");
        },
        Bound))
        << reader.Topics().size() << " topics";
    ASSERT_TRUE(WaitUntil([&] { return statusOf(Page(), "ana") == "online"; }, Bound));

    // cy as bob, and reading the lab: neither goes through.
    TestClient cy(lab_->BrokerPort(), "cy", "pw-cy");
    ASSERT_EQ(cy.WaitConnected(), 0);
    ASSERT_TRUE(cy.Subscribe("lab/#"));
    ASSERT_TRUE(cy.Subscribe("cy/#"));
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(cy.Publish("lab/bob/A0", BenchPayload(0, 1, now)));
    ASSERT_TRUE(cy.Publish("homeassistant/sensor/lab_bob/A0/config", "{}"));
    ASSERT_TRUE(cy.Publish("lab/cy/A3", BenchPayload(3, 3, now)));
    ASSERT_TRUE(cy.Publish("cy/marker", "after"));
    // Their own reading, published after, comes after what would have gone through.
    ASSERT_TRUE(WaitUntil([&] { return lastReading(Page(), "cy", "A3") == 3; }, Bound));
    EXPECT_FALSE(benchNames(Page()).contains("bob"));
    ASSERT_TRUE(WaitUntil([&] { return reader.Topics().contains("lab/cy/A3"); }, Bound));
    EXPECT_FALSE(reader.Topics().contains("lab/bob/A0"));
    EXPECT_FALSE(reader.Topics().contains("homeassistant/sensor/lab_bob/A0/config"));
    ASSERT_TRUE(WaitUntil([&] { return cy.Topics().contains("cy/marker"); }, Bound));
    EXPECT_EQ(cy.Topics(), QList<QByteArray>{"cy/marker"}) << "cy reads nothing of the lab";
    StopBenches();
}

} // namespace
