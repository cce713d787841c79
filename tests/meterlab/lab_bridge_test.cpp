// A lab beyond one computer as the README sets it up: benches (boardsim and meterlog --publish)
// on the lab's own Mosquitto, a Mosquitto bridge from it to a central Mosquitto under the lab's
// name, and meterlab --broker on the central one. The bridge's link goes down (the central
// broker killed), the lab's broker is stopped and started again meanwhile, then the central one
// comes back: /lab.csv must hold every reading of every logger's record exactly once.
#include "tests/meterlab/lab_client.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/record_file.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};
// The bridge tries the central broker again after a random back-off of 5 s to 30 s.
constexpr std::chrono::milliseconds BridgeBound{60000};

// The lab broker's bridge, line for line as the README gives it, the central broker's address
// put in. The README's lines before the bridge come from the test broker's own configuration:
// "max_queued_messages 0" in every one, "persistence true" (saving at every change) in a
// durable one.
QByteArray BridgeLines(quint16 centralPort)
{
    return "connection central\n"
           "address 127.0.0.1:" +
           QByteArray::number(centralPort) +
           "\n"
           "topic # out 1 lab/ lab3/\n"
           "cleansession false\n";
}

class LabBridge : public testing::Test
{
  protected:
    struct Bench {
        QString name;
        std::unique_ptr<BoardsimProcess> board;
        std::unique_ptr<QProcess> logger;
        QString record;
        QByteArray errors;
    };

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("page")));
        QFile index(dir_.filePath(QStringLiteral("page/index.html")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("<!doctype html><title>lab</title>");
    }

    void StartMeterlab(const QString &brokerUrl)
    {
        meterlab_ = std::make_unique<MeterlabProcess>(
            dir_.filePath(QStringLiteral("state")),
            QStringList{"--page-dir", dir_.filePath(QStringLiteral("page")), "--broker",
                        brokerUrl});
        ASSERT_TRUE(meterlab_->WaitStarted()) << meterlab_->Errors().toStdString();
    }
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
    static QList<QByteArray> recordLines(const QString &path)
    {
        QList<QByteArray> lines = RecordFileLines(path);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    static QList<QByteArray> labLines(const QByteArray &labCsv, const QString &bench)
    {
        QList<QByteArray> lines;
        const QByteArray prefix = bench.toUtf8() + ',';
        for (const QByteArray &line : labCsv.split('\n')) {
            if (line.startsWith(prefix))
                lines.append(line.mid(prefix.size()));
        }
        return lines;
    }
    // The readings all records hold now; waiting for `more` beyond it lets the benches publish
    // through a stage of the test.
    qsizetype shortestRecord() const
    {
        qsizetype shortest = -1;
        for (const Bench &bench : benches_) {
            const qsizetype lines = recordLines(bench.record).size();
            shortest = shortest < 0 ? lines : std::min(shortest, lines);
        }
        return shortest;
    }
    bool recordsGrowBy(qsizetype more)
    {
        const qsizetype target = shortestRecord() + more;
        return WaitUntil([&] { return shortestRecord() >= target; }, Bound);
    }
    bool loggersSay(const QByteArray &text)
    {
        return WaitUntil(
            [&] {
                for (Bench &bench : benches_) {
                    bench.errors += bench.logger->readAllStandardError();
                    if (!bench.errors.contains(text))
                        return false;
                }
                return true;
            },
            Bound);
    }
    QByteArray labCsv() const { return HttpGet(meterlab_->PagePort(), "/lab.csv").body; }
    bool labHoldsEveryBench()
    {
        return WaitUntil(
            [&] {
                const QByteArray lab = labCsv();
                for (const Bench &bench : benches_) {
                    if (labLines(lab, bench.name).isEmpty())
                        return false;
                }
                return true;
            },
            Bound);
    }
    // Each logger ended by SIGTERM with status 0: every reading of its record reached the lab's
    // broker.
    void StopBenches()
    {
        for (Bench &bench : benches_) {
            bench.logger->terminate();
            ASSERT_TRUE(bench.logger->waitForFinished(30000));
            EXPECT_EQ(bench.logger->exitCode(), 0)
                << bench.name.toStdString() << ": "
                << (bench.errors + bench.logger->readAllStandardError()).toStdString();
        }
    }
    // Per bench: readings of its record, and of them how many the lab lacks and holds twice
    // or more; lines in the lab that are in no record.
    struct Tally {
        qsizetype confirmed = 0, inLab = 0, missing = 0, repeated = 0, foreign = 0;
        QStringList said;
    };
    static Tally tally(const QList<QByteArray> &record, const QList<QByteArray> &taken)
    {
        Tally t;
        t.confirmed = record.size();
        t.inLab = taken.size();
        for (qsizetype i = 0; i < record.size(); ++i) {
            const qsizetype times = taken.count(record[i]);
            t.missing += times == 0;
            t.repeated += times > 1;
            if (times != 1 && t.said.size() < 20)
                t.said << QStringLiteral("%1x in the lab: line %2: %3")
                              .arg(times)
                              .arg(i + 1)
                              .arg(QString::fromUtf8(record[i]));
        }
        for (const QByteArray &line : taken)
            t.foreign += !record.contains(line);
        return t;
    }
    // /lab.csv holds, per bench, exactly its record once the bridge has passed on its queue.
    void ExpectLabEqualsRecords()
    {
        QByteArray lab;
        WaitUntil(
            [&] {
                lab = labCsv();
                for (const Bench &bench : benches_) {
                    if (labLines(lab, bench.name).size() < recordLines(bench.record).size())
                        return false;
                }
                return true;
            },
            BridgeBound);
        const QJsonObject ignored = HttpGet(meterlab_->PagePort(), "/api/benches")
                                        .Json()
                                        .object()
                                        .value(QStringLiteral("ignored"))
                                        .toObject();
        for (const Bench &bench : benches_) {
            const QList<QByteArray> record = recordLines(bench.record);
            const Tally t = tally(record, labLines(lab, bench.name));
            std::printf("%s: %lld readings confirmed, %lld in lab.csv, %lld missing, %lld more "
                        "than once, %lld in no record\n",
                        qPrintable(bench.name), qlonglong(t.confirmed), qlonglong(t.inLab),
                        qlonglong(t.missing), qlonglong(t.repeated), qlonglong(t.foreign));
            EXPECT_GT(t.confirmed, 0);
            EXPECT_EQ(t.missing + t.repeated + t.foreign, 0)
                << bench.name.toStdString() << ":\n"
                << t.said.join(QLatin1Char('\n')).toStdString() << "\n"
                << meterlab_->Errors().toStdString();
        }
        std::printf("meterlab refused as taken already: %d\n",
                    ignored.value(QStringLiteral("duplicates")).toInt());
    }

    QTemporaryDir dir_;
    std::unique_ptr<MeterlabProcess> meterlab_;
    std::vector<Bench> benches_;
};

TEST_F(LabBridge, NothingLostOrRepeatedAcrossTheLinkDownAndTheLabBrokerRestarted)
{
    // The central broker keeps meterlab's session through its own restart, as a broker given
    // with --broker must; the lab's broker keeps the bridge's queue through its own.
    MosquittoBroker central(BrokerSetup::Durable());
    ASSERT_TRUE(central.Start()) << central.Log().toStdString();
    BrokerSetup labSetup = BrokerSetup::Durable();
    labSetup.extraLines = BridgeLines(central.Port());
    MosquittoBroker labBroker(labSetup);
    ASSERT_TRUE(labBroker.Start()) << labBroker.Log().toStdString();

    StartMeterlab(central.Url(QStringLiteral("lab3")));
    StartBench(QStringLiteral("bench1"), labBroker.Url(QStringLiteral("lab")));
    StartBench(QStringLiteral("bench2"), labBroker.Url(QStringLiteral("lab")));
    ASSERT_TRUE(labHoldsEveryBench()) << labBroker.Log().toStdString();

    // The school's network goes down: the lab's broker queues what the benches publish.
    central.Kill();
    const qsizetype atDrop = shortestRecord();
    ASSERT_TRUE(recordsGrowBy(40));
    // Meanwhile the lab's computer restarts, its broker with it; the loggers publish on as it
    // returns.
    labBroker.Stop();
    ASSERT_TRUE(recordsGrowBy(10));
    ASSERT_TRUE(labBroker.Start()) << labBroker.Log().toStdString();
    ASSERT_TRUE(loggersSay("connected again"));
    ASSERT_TRUE(recordsGrowBy(40));
    // Nothing of that has reached meterlab yet.
    const QByteArray before = labCsv();
    for (const Bench &bench : benches_)
        ASSERT_LT(labLines(before, bench.name).size(), recordLines(bench.record).size());
    std::printf("readings of each bench published while the link was down: %lld or more\n",
                qlonglong(shortestRecord() - atDrop));
    // The network returns: the bridge passes on its queue, then the live readings.
    ASSERT_TRUE(central.Start()) << central.Log().toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] { return meterlab_->Errors().contains(QLatin1String("connected again")); }, Bound));
    ASSERT_TRUE(recordsGrowBy(20));
    StopBenches();
    ExpectLabEqualsRecords();
}

} // namespace
