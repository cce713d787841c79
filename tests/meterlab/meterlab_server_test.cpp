// meterlab as a teacher runs it, against real parts: its own Mosquitto (ACL, logins), the page's
// files and the paths refused, the live stream's snapshot, batches and resume, and benches of
// boardsim and meterlog --publish whose records /lab.csv must equal through a logger killed, a
// broker killed and meterlab itself restarted. A hostile publisher is counted and changes
// nothing else.
#include "core/reading.h"
#include "core/record_line.h"
#include "publish/broker_session.h"
#include "publish/reading_message.h"
#include "tests/meterlab/lab_client.h"
#include "tests/meterlab/test_client.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/record_file.h"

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
#include <map>
#include <memory>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

// A reading's payload as a bench publishes it.
QByteArray readingPayload(int input, std::uint16_t reading, std::int64_t utcMs)
{
    core::RecordEntry entry;
    entry.utcMilliseconds = utcMs;
    entry.utcOffsetMinutes = 60;
    entry.input = input;
    entry.reading = reading;
    entry.volts = core::ReadingToVolts(std::uint8_t(reading >> 8), std::uint8_t(reading & 0xff));
    return platform::mqtt::ReadingPayload(entry);
}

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
    void Start(QStringList args = {})
    {
        lab_ = std::make_unique<MeterlabProcess>(StateHome(), PageArgs() + args);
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
    ASSERT_TRUE(bench.Publish("lab/bench1/A0",
                              readingPayload(0, 512, QDateTime::currentMSecsSinceEpoch())));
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
        ana.Publish("lab/ana/A1", readingPayload(1, 300, QDateTime::currentMSecsSinceEpoch())));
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
    ASSERT_TRUE(bench.Publish("lab/b1/A0", readingPayload(0, 100, time)));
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

    ASSERT_TRUE(bench.Publish("lab/b1/A0", readingPayload(0, 101, ++time)));
    QByteArray pageId, watcherId;
    EXPECT_EQ(nextReadings(page, pageId), QStringList{"b1/A0=101"});
    EXPECT_EQ(nextReadings(watcher, watcherId), QStringList{"b1/A0=101"});

    // The page goes away; three readings in two batches come meanwhile.
    page.Close();
    ASSERT_TRUE(bench.Publish("lab/b1/A0", readingPayload(0, 102, ++time)));
    QStringList missed = nextReadings(watcher, watcherId);
    ASSERT_TRUE(bench.Publish("lab/b1/A0", readingPayload(0, 103, ++time)));
    ASSERT_TRUE(bench.Publish("lab/b1/A1", readingPayload(1, 104, ++time)));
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
    ASSERT_TRUE(bench.Publish("lab/b1/A2", readingPayload(2, 105, ++time)));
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
        {"lab/" + markup + "/A0", readingPayload(0, 77, time)},
        {"lab/big/A0", QByteArray(2048, '{')},
        {"lab/junk/A0", "{\"time\":\"yesterday\",\"input\":\"A0\",\"reading\":-1}"},
        {"lab/junk/A1", readingPayload(0, 5, time)}, // A0's reading on A1's topic
        {"lab/deep/er/A0", readingPayload(0, 5, time)},
    };
    for (int i = 0; i < 501; ++i)
        messages.emplace_back("lab/many" + QByteArray::number(i) + "/A0",
                              readingPayload(0, 1, time));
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

    void StartBench(const QString &name, const QString &url)
    {
        Bench bench;
        bench.name = name;
        bench.board = std::make_unique<BoardsimProcess>();
        ASSERT_TRUE(bench.board->Started()) << bench.board->Errors().toStdString();
        bench.record = dir_.filePath(name + QStringLiteral(".csv"));
        bench.logger = std::make_unique<QProcess>();
        bench.logger->start(QStringLiteral(METERLOG_PATH),
                            {"--device", bench.board->Path(), "--output", bench.record, "--publish",
                             url + QLatin1Char('/') + name});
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
    // Every logger back on the broker after it went away, as each says on standard error.
    bool BenchesConnectedAgain()
    {
        return WaitUntil(
            [&] {
                for (Bench &bench : benches_) {
                    bench.errors += bench.logger->readAllStandardError();
                    if (!bench.errors.contains("connected again"))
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

    // Awake again, it connects again by itself.
    ::kill(logger, SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return statusOf(Page(), "bench1") == "online"; }, Bound));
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

} // namespace
