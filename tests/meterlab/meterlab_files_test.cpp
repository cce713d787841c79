// meterlab's session files as a teacher meets them: a second meterlab on the same state folder, a
// lock left by a killed one, a disk that refuses writes for a while (a file size limit put on the
// running meterlab makes its writes fail for real), and the thinned CSVs a spreadsheet opens.
#include "core/reading.h"
#include "core/record_line.h"
#include "publish/reading_message.h"
#include "tests/meterlab/bench_payload.h"
#include "tests/meterlab/lab_client.h"
#include "tests/meterlab/test_client.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace
{

constexpr std::chrono::milliseconds Bound{30000};

// The CSV line a reading becomes (without the bench column).
QByteArray csvLine(int input, std::uint16_t reading, std::int64_t utcMs)
{
    return QByteArray::fromStdString(
        core::RecordLine(BenchEntry(input, reading, utcMs), core::RecordFormat::Csv));
}

// A chunked body put together; what follows a missing last chunk is marked as cut.
QByteArray unchunked(QByteArray raw)
{
    QByteArray body;
    for (;;) {
        const qsizetype line = raw.indexOf("\r\n");
        bool ok = false;
        const qsizetype size = line < 0 ? -1 : raw.left(line).toLongLong(&ok, 16);
        if (!ok || raw.size() < line + 2 + size + 2)
            return body + "<cut>";
        if (size == 0)
            return body;
        body += raw.mid(line + 2, size);
        raw.remove(0, line + 2 + size + 2);
    }
}

class MeterlabFiles : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("page")));
        ASSERT_TRUE(broker_.Start()) << broker_.Log().toStdString();
    }
    QString StateHome() const { return dir_.filePath(QStringLiteral("state")); }
    QStringList Args() const
    {
        return {"--broker", broker_.Url(QStringLiteral("lab")), "--page-dir",
                dir_.filePath(QStringLiteral("page"))};
    }
    std::unique_ptr<MeterlabProcess> StartLab()
    {
        auto lab = std::make_unique<MeterlabProcess>(StateHome(), Args());
        EXPECT_TRUE(lab->WaitStarted()) << lab->Errors().toStdString();
        return lab;
    }
    // The files part of a page's first message (the snapshot).
    static QJsonObject filesOnAPage(quint16 port)
    {
        StreamClient page(port);
        const auto snapshot = page.Next();
        return snapshot ? snapshot->data.object().value(QStringLiteral("files")).toObject()
                        : QJsonObject{{"no", "snapshot"}};
    }

    QTemporaryDir dir_;
    MosquittoBroker broker_;
};

TEST_F(MeterlabFiles, ASecondMeterlabOnTheSameStateFolderRefusesToStart)
{
    const auto first = StartLab();
    const QDir state(StateHome() + QStringLiteral("/meters/lab"));
    const QStringList sessions = state.entryList({"session-*"}, QDir::Dirs);
    ASSERT_EQ(sessions.size(), 1);
    // With --new-session it would set the running one's session aside.
    for (const QStringList &more : {QStringList{}, QStringList{"--new-session"}}) {
        MeterlabProcess second(StateHome(), Args() + more);
        EXPECT_EQ(second.WaitForExit(), 7) << second.Errors().toStdString();
        const QStringList said = second.Errors().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(said.size(), 1) << second.Errors().toStdString();
        EXPECT_TRUE(said[0].contains(state.path())) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("pid %1").arg(first->Pid())))
            << said[0].toStdString();
        EXPECT_EQ(state.entryList({"session-*"}, QDir::Dirs), sessions);
    }
    EXPECT_EQ(HttpGet(first->PagePort(), "/api/benches").status, 200) << "the first goes on";
    EXPECT_EQ(first->Stop(), 0) << first->Errors().toStdString();
}

TEST_F(MeterlabFiles, ALockLeftByAKilledMeterlabDoesNotBlockTheNext)
{
    auto first = StartLab();
    const QString lockFile = StateHome() + QStringLiteral("/meters/lab/meterlab.lock");
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    ::kill(pid_t(first->Pid()), SIGKILL);
    first->WaitForExit();
    first.reset();
    ASSERT_TRUE(QFileInfo::exists(lockFile)) << "a killed meterlab leaves its lock";

    const auto next = StartLab();
    EXPECT_EQ(HttpGet(next->PagePort(), "/api/benches").status, 200);
    EXPECT_EQ(next->Stop(), 0) << next->Errors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lockFile)) << "an orderly end leaves none";
}

// The disk refuses the session's files for a while: the pages are told while it lasts, standard
// error when it starts and when it ends, and every reading is in /lab.csv once afterwards.
TEST_F(MeterlabFiles, AWriteTheDiskRefusesIsTriedAgainAndShown)
{
    const auto lab = StartLab();
    TestClient bench(broker_.Port());
    ASSERT_EQ(bench.WaitConnected(), 0);
    const std::int64_t time = QDateTime::currentMSecsSinceEpoch() - 10000;
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 100, time)));
    auto labCsv = [&] { return HttpGet(lab->PagePort(), "/lab.csv").body; };
    ASSERT_TRUE(WaitUntil([&] { return labCsv().contains("b1," + csvLine(0, 100, time)); }, Bound));
    EXPECT_EQ(filesOnAPage(lab->PagePort()), QJsonObject({{"failing", false}, {"unsaved", 0}}));

    // Room for a part of the next line only.
    rlimit limit{};
    ASSERT_EQ(prlimit(pid_t(lab->Pid()), RLIMIT_FSIZE, nullptr, &limit), 0);
    const rlimit unlimited = limit;
    limit.rlim_cur = rlim_t(labCsv().size() + 10);
    ASSERT_EQ(prlimit(pid_t(lab->Pid()), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 101, time + 1)));
    ASSERT_TRUE(
        WaitUntil([&] { return lab->Errors().contains(QLatin1String("cannot write")); }, Bound))
        << lab->Errors().toStdString();
    EXPECT_EQ(filesOnAPage(lab->PagePort()), QJsonObject({{"failing", true}, {"unsaved", 0}}));
    StreamClient page(lab->PagePort());
    ASSERT_TRUE(page.Next());
    ASSERT_TRUE(bench.Publish("lab/b1/A0", BenchPayload(0, 102, time + 2)));

    ASSERT_EQ(prlimit(pid_t(lab->Pid()), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    // The page open through it is told by the stream.
    QJsonObject told;
    while (told.isEmpty()) {
        const auto event = page.Next();
        ASSERT_TRUE(event);
        told = event->data.object().value(QStringLiteral("files")).toObject();
    }
    EXPECT_EQ(told, QJsonObject({{"failing", false}, {"unsaved", 0}}));
    EXPECT_TRUE(lab->Errors().contains(QLatin1String("written again")))
        << lab->Errors().toStdString();
    EXPECT_EQ(labCsv(), "bench,time,input,reading,volts\nb1," + csvLine(0, 100, time) + "b1," +
                            csvLine(0, 101, time + 1) + "b1," + csvLine(0, 102, time + 2));
    EXPECT_EQ(HttpGet(lab->PagePort(), "/benches/b1.csv").body,
              "time,input,reading,volts\n" + csvLine(0, 100, time) + csvLine(0, 101, time + 1) +
                  csvLine(0, 102, time + 2));
    EXPECT_EQ(lab->Stop(), 0) << lab->Errors().toStdString();
}

// A lab.csv of many pieces thinned to the first reading of each second of each input, the whole
// file beside it; a bench's own the same way.
TEST_F(MeterlabFiles, ThinnedCsvsHoldOneReadingPerInputAndSecond)
{
    const auto lab = StartLab();
    TestClient bench(broker_.Port());
    ASSERT_EQ(bench.WaitConnected(), 0);
    // An hour ago, on a second's edge: a reading every 250 ms on A0, every 700 ms on A1.
    const std::int64_t start = (QDateTime::currentMSecsSinceEpoch() / 1000 - 3600) * 1000;
    std::vector<std::pair<QByteArray, QByteArray>> messages;
    QByteArray whole = "bench,time,input,reading,volts\n";
    QByteArray thin = whole;
    QByteArray thinBench = "time,input,reading,volts\n";
    std::int64_t lastA1Second = -1;
    for (int i = 0; i < 2400; ++i) {
        const std::int64_t a0 = start + i * 250;
        messages.emplace_back("lab/b1/A0", BenchPayload(0, std::uint16_t(i % 1024), a0));
        whole += "b1," + csvLine(0, std::uint16_t(i % 1024), a0);
        if (i % 4 == 0) {
            thin += "b1," + csvLine(0, std::uint16_t(i % 1024), a0);
            thinBench += csvLine(0, std::uint16_t(i % 1024), a0);
        }
        if (i % 3 == 0) {
            const std::int64_t a1 = start + i / 3 * 700;
            messages.emplace_back("lab/b1/A1", BenchPayload(1, 7, a1));
            whole += "b1," + csvLine(1, 7, a1);
            if (a1 / 1000 != lastA1Second) {
                thin += "b1," + csvLine(1, 7, a1);
                thinBench += csvLine(1, 7, a1);
                lastA1Second = a1 / 1000;
            }
        }
    }
    ASSERT_TRUE(bench.PublishAll(messages));
    ASSERT_GT(whole.size(), 2 * 64 * 1024) << "more than two pieces";
    ASSERT_TRUE(
        WaitUntil([&] { return HttpGet(lab->PagePort(), "/lab.csv").body == whole; }, Bound));

    const HttpAnswer thinned = HttpGet(lab->PagePort(), "/lab.csv?every=1s");
    EXPECT_EQ(thinned.status, 200);
    EXPECT_EQ(thinned.headers.value("content-type"), "text/csv; charset=utf-8");
    EXPECT_EQ(thinned.headers.value("content-disposition"),
              "attachment; filename=\"lab-every-1s.csv\"");
    EXPECT_TRUE(unchunked(thinned.body) == thin)
        << unchunked(thinned.body).size() << " bytes, not " << thin.size();
    EXPECT_TRUE(unchunked(HttpGet(lab->PagePort(), "/benches/b1.csv?every=1s").body) == thinBench);
    const HttpAnswer head = HttpGet(lab->PagePort(), "/lab.csv?every=1s", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    for (const char *target :
         {"/lab.csv?every=0s", "/lab.csv?every=soon", "/benches/b1.csv?every="})
        EXPECT_EQ(HttpGet(lab->PagePort(), target).status, 400) << target;
    EXPECT_EQ(HttpGet(lab->PagePort(), "/benches/nobody.csv?every=1s").status, 404);
}

} // namespace
