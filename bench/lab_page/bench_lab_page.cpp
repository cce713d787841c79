// The lab page under a lab's load: a Mosquitto broker of its own on 127.0.0.1, the load of N
// benches at quadmeter's pace (lab_page_load: 20 readings a second a bench, A0..A3 in turn),
// the real meterlab subscribed to it, the page open in Debian's headless Chromium at 1920x1080
// (page_probe.mjs through puppeteer-core), and beside them `mosquitto_sub` writing the same
// messages into a file: the floor for delivery. It prints the page's frame rate and busy main
// thread, the latency from a reading's own time to its value drawn on the page, readings the
// page never showed, meterlab's CPU per 1000 messages a second and its memory, and what
// meterlab's /lab.csv and the floor lost or got twice. Figures only: no target fails it.
//
//   bench_lab_page   METERS_LABPAGE_BENCHES   runs, benches each ("30,100"; "0" skips)
//                    METERS_LABPAGE_SECONDS   measured seconds of each run (300)
//                    METERS_LABPAGE_LONG_SECONDS  meterlab's memory again after this long
//                                             (e.g. 1800; 0, the default, skips it)
//                    METERS_LABPAGE_OUT       a folder that keeps each run's files, Chrome's
//                                             trace of 5 s and a screenshot of the page
//                    METERS_LABPAGE_METERLAB  another meterlab to measure (an installed one)
#include "bench/lab/lab_broker.h"
#include "bench/lab_page/delivery_check.h"
#include "bench/lab_page/expected_readings.h"
#include "bench/lab_page/page_check.h"
#include "bench/lab_page/process_usage.h"
#include "tests/support/event_wait.h"
#include "tests/support/free_port.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// An unset or empty variable gives the fallback; text that is no number gives 0, and a negative
// number is raised to 0.
int environmentNumber(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::max(0, std::atoi(text));
}

// Keeps only the positive numbers: "30, x, 0, 100" gives 30 and 100, since toInt() returns 0 for
// text it cannot read. "0" alone gives an empty list, which main() takes as a wish to skip the
// benchmark.
std::vector<int> environmentList(const char *name, const char *fallback)
{
    const char *text = std::getenv(name);
    std::vector<int> values;
    for (const QString &part :
         QString::fromLocal8Bit(text && *text ? text : fallback).split(QLatin1Char(','))) {
        const int value = part.trimmed().toInt();
        if (value > 0)
            values.push_back(value);
    }
    return values;
}

// Sorts its own copy and takes the nearest rank without interpolating: of 5 values, p 0.5 takes
// index int(2.5) = 2 and p 0.99 index int(4.46) = 4. No values give 0, so a caller comparing with
// a limit has to test for emptiness itself.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// The number in brackets is how many values the figures rest on.
QString spread(const std::vector<double> &values)
{
    if (values.empty())
        return QStringLiteral("none");
    return QStringLiteral("p50 %1 ms, p99 %2 ms, max %3 ms (%4)")
        .arg(percentile(values, 0.5), 0, 'f', 1)
        .arg(percentile(values, 0.99), 0, 'f', 1)
        .arg(percentile(values, 1.0), 0, 'f', 1)
        .arg(values.size());
}

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// A GET on the lab's HTTP port: the body, or nothing.
std::optional<QByteArray> httpGet(QNetworkAccessManager &network, const QString &url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    // A request still open after 60 s gives nothing, just as a failed one does, so callers that
    // poll simply ask again.
    WaitUntil([reply] { return reply->isFinished(); }, 60s);
    std::optional<QByteArray> body;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    // A reply may not be deleted while its own signals are being handled, so its deletion is left
    // to the event loop.
    reply->deleteLater();
    return body;
}

// A child whose standard output is read line by line as it comes.
struct Child {
    QProcess process;
    QByteArray output;
    bool Has(const QByteArray &text) const { return output.contains(text); }
    // Output is gathered by signals, so it grows only while Qt gets to run: the waits in run() are
    // what let Has() see new text. With a standard output file set, as for the floor, `output`
    // stays empty.
    explicit Child(bool echoErrors)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { output += process.readAllStandardOutput(); });
        if (echoErrors) {
            QObject::connect(&process, &QProcess::readyReadStandardError, &process, [this] {
                const QByteArray text = process.readAllStandardError();
                std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
            });
        }
    }
    // Each early return in run() relies on this to leave no child running. Locals go in reverse
    // order, so the broker, declared first, outlives the processes connected to it.
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Lines in a file that grows, counted again on each call.
long long countLines(const QString &path, const QByteArray &containing = {})
{
    QFile file(path);
    // A file that is not there yet counts as 0 lines, so a wait may start before its writer has
    // made it.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long long count = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The condition adds 1 or 0; with no text to look for, each line counts.
        count += containing.isEmpty() || line.contains(containing);
    }
    return count;
}

// Waits until a count stops growing for a while (everything under way has arrived).
void waitUntilSteady(const std::function<long long()> &count, std::chrono::milliseconds quiet,
                     std::chrono::milliseconds longest)
{
    // Two clocks: `still` starts again at each change and ends the wait once it reaches `quiet`,
    // while `total` ends it at `longest` even if the count is still moving.
    QElapsedTimer total, still;
    total.start();
    still.start();
    long long last = count();
    while (still.elapsed() < quiet.count() && total.elapsed() < longest.count()) {
        RunEventLoopFor(250ms);
        const long long now = count();
        if (now != last) {
            last = now;
            still.restart();
        }
    }
}

// CPU seconds of a set of processes, each by its role.
std::map<std::string, double> chromiumCpu(pid_t node)
{
    std::map<std::string, double> cpu;
    for (const pid_t pid : ProcessDescendants(node)) {
        const std::string command = ProcessCommandLine(pid);
        // Chromium's main process has no --type= on its command line, so a process is the browser
        // until an argument says otherwise. The bare "--type=" test has to come last because it
        // matches the renderer and GPU processes too.
        std::string role = "browser";
        if (command.find("--type=renderer") != std::string::npos)
            role = "renderer";
        else if (command.find("--type=gpu-process") != std::string::npos)
            role = "gpu";
        else if (command.find("--type=") != std::string::npos)
            role = "other";
        // Several processes can share a role, renderers for example, so their times are summed.
        cpu[role] += ProcessCpuSeconds(pid);
    }
    return cpu;
}

// CPU seconds used so far by each process. One sample says little by itself: the figures come from
// the difference between the samples at the two ends of the measured time.
struct Usage {
    double meterlab = 0, broker = 0, floor = 0, load = 0;
    std::map<std::string, double> chromium;
};

// One whole run for one number of benches: broker, floor, meterlab, load and page are started in
// that order, measured together, then stopped from the load onwards so that what is under way can
// still arrive. False means that a part did not get going; a missed target or a lost reading is
// printed and still returns true.
bool run(int benches, int seconds, int longSeconds, const QString &keep)
{
    const int rate = benches * 20;
    std::printf("\n== %d benches, %d readings a second, %d s measured\n", benches, rate, seconds);
    QTemporaryDir temporary;
    // The temporary folder is deleted when the run returns; with `keep` set, the files go to a
    // subfolder named after the number of benches, so that runs of 30 and 100 do not overwrite
    // each other.
    QString dir = temporary.path();
    if (!keep.isEmpty()) {
        dir = QDir(keep).filePath(QString::number(benches));
        QDir().mkpath(dir);
    }
    const QString expectedPath = dir + QStringLiteral("/expected.csv");
    const QString floorPath = dir + QStringLiteral("/floor.txt");
    const QString labCsvPath = dir + QStringLiteral("/lab.csv");

    LabBroker broker;
    if (!broker.Start()) {
        std::printf("the broker did not start:\n%s\n", qPrintable(broker.Log()));
        return false;
    }
    // The floor: the same messages into a file, at the same QoS, with each one's arrival.
    Child floor(true);
    // The child writes straight into the file, so the floor's delivery does not wait for this
    // program to read a pipe.
    floor.process.setStandardOutputFile(floorPath);
    // Each line holds the arrival time, the topic and the payload, in the form that
    // ParseFloorLine() takes apart at the end of the run.
    floor.process.start(QStringLiteral(MOSQUITTO_SUB_PATH),
                        {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-q", "1", "-i",
                         "lab-page-floor", "-t", "lab/#", "-F", "%U %t %p"});

    // meterlab with a state folder of its own, on a free port.
    const QString meterlabPath = qEnvironmentVariableIsEmpty("METERS_LABPAGE_METERLAB")
                                     ? QStringLiteral(METERLAB_PATH)
                                     : qEnvironmentVariable("METERS_LABPAGE_METERLAB");
    const bool withMeterlab = !meterlabPath.isEmpty() && QFileInfo(meterlabPath).isExecutable();
    const quint16 httpPort = FreeLoopbackPort();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
    Child meterlab(true);
    QNetworkAccessManager network;
    if (withMeterlab) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir + QStringLiteral("/state"));
        meterlab.process.setProcessEnvironment(environment);
        meterlab.process.start(
            meterlabPath, {"--broker", QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(broker.Port()),
                           "--listen", QStringLiteral("127.0.0.1:%1").arg(httpPort)});
        // The port is asked for only after this text has come, as the requests below need the
        // server listening.
        if (!WaitUntil([&] { return meterlab.Has("lab page:"); }, 60s)) {
            std::printf("meterlab did not start\n");
            return false;
        }
    } else {
        std::printf("meterlab is not built: the floor alone\n");
    }

    Child load(true);
    load.process.start(QStringLiteral(LOAD_PATH),
                       {"--port", QString::number(broker.Port()), "--benches",
                        QString::number(benches), "--expected", expectedPath});
    // The load has connected but holds its readings back until "go" is written to it below.
    if (!WaitUntil([&] { return load.Has("connected"); }, 60s)) {
        std::printf("the load did not connect\n");
        return false;
    }
    // Both subscribers have every bench's status before the first reading goes out.
    const auto meterlabBenches = [&] {
        // A failed request counts as no benches, so the wait around it goes on asking.
        const auto body = httpGet(network, base + QStringLiteral("/api/benches"));
        return body ? QJsonDocument::fromJson(*body)
                          .object()
                          .value(QStringLiteral("benches"))
                          .toArray()
                          .size()
                    : 0;
    };
    // A reading published before a subscriber is ready would be counted as lost, though nothing
    // was lost on the way. The floor is judged by the status lines in its file, meterlab by its
    // own list of benches.
    if (!WaitUntil([&] { return countLines(floorPath, "/status online") >= benches; }, 60s) ||
        (withMeterlab && !WaitUntil([&] { return meterlabBenches() >= benches; }, 60s))) {
        std::printf("the subscribers did not see every bench\n");
        return false;
    }
    load.process.write("go\n");

    // The page, once meterlab streams: measured from the moment it shows every meter.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString probe = QStringLiteral(PROBE_DIR "/page_probe.mjs");
    // The page needs meterlab to serve it, node to run the probe and the installed puppeteer-core;
    // without any one of them the rest of the run goes on.
    const bool withPage =
        withMeterlab && !node.isEmpty() &&
        QFileInfo::exists(QStringLiteral(PROBE_DIR "/node_modules/puppeteer-core"));
    if (withMeterlab && !withPage)
        std::printf("the page is left out: node or bench/lab_page/node_modules (npm ci) missing\n");
    Child page(true);
    std::int64_t fromMs = 0;
    if (withPage) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!keep.isEmpty()) {
            environment.insert(QStringLiteral("METERS_LABPAGE_TRACE"), dir + "/trace.json");
            environment.insert(QStringLiteral("METERS_LABPAGE_SCREENSHOT"), dir + "/page.png");
        }
        page.process.setProcessEnvironment(environment);
        // The probe gets the page's address, the number of meters (four a bench: 30 benches make
        // 120), the seconds to measure and the folder from which its results are read back below.
        page.process.start(node, {probe, base + QStringLiteral("/"), QString::number(benches * 4),
                                  QString::number(seconds), dir});
        if (!WaitUntil([&] { return page.Has("measuring "); }, 180s)) {
            std::printf("the page did not show every meter:\n%s\n", page.output.constData());
            return false;
        }
        // The probe's line reads "measuring " and a time in milliseconds since 1970; the 10 skips
        // that word and its space. The time becomes the start of the window in which readings are
        // judged.
        const QByteArray line = page.output.mid(page.output.indexOf("measuring ") + 10);
        fromMs = line.left(line.indexOf('\n')).toLongLong();
    } else {
        RunEventLoopFor(2s); // the flow settles
        fromMs = nowMs();
    }

    // Called once at each end of the measured time. Parts left out of the run stay at 0, or at an
    // empty map for Chromium.
    const auto sample = [&] {
        Usage u;
        u.meterlab = withMeterlab ? ProcessCpuSeconds(pid_t(meterlab.process.processId())) : 0;
        u.broker = ProcessCpuSeconds(pid_t(broker.ProcessId()));
        u.floor = ProcessCpuSeconds(pid_t(floor.process.processId()));
        u.load = ProcessCpuSeconds(pid_t(load.process.processId()));
        if (withPage)
            u.chromium = chromiumCpu(pid_t(page.process.processId()));
        return u;
    };
    const Usage before = sample();
    const double loadBefore = LoadAverage();
    const long rssAtStart = withMeterlab ? ProcessRssKb(pid_t(meterlab.process.processId())) : 0;
    // One clock serves both the measured time and the long run, so the second watchMemory() call
    // goes on from where the first ended instead of starting at 0.
    QElapsedTimer wall;
    wall.start();
    std::vector<std::pair<int, long>> rssSeries; // (seconds, kB) each minute
    // Sleeps to the next full minute or to the end, whichever is first. At 130 s the next minute
    // is 180 s; if the end is 150 s, it wakes there and notes no memory, because 150 s is well
    // short of 180 s.
    const auto watchMemory = [&](int untilSeconds) {
        while (wall.elapsed() < qint64(untilSeconds) * 1000) {
            const qint64 nextMinute = (wall.elapsed() / 60000 + 1) * 60000;
            RunEventLoopFor(std::chrono::milliseconds(
                std::min<qint64>(nextMinute, qint64(untilSeconds) * 1000) - wall.elapsed()));
            // The 100 ms allow for a timer that wakes a little early; without them such a minute
            // would be passed over at this wake.
            if (withMeterlab && wall.elapsed() >= nextMinute - 100)
                rssSeries.emplace_back(int(nextMinute / 1000),
                                       ProcessRssKb(pid_t(meterlab.process.processId())));
        }
    };
    watchMemory(seconds);
    // Taken before waiting for the probe to finish, so the work of writing its results stays out
    // of the CPU figures.
    const Usage after = sample();
    const double loadAfter = LoadAverage();
    // The time that really passed, which can be a little more than `seconds`; the CPU shares are
    // divided by this.
    const double measured = double(wall.elapsed()) / 1000;
    if (withPage && !WaitUntil([&] { return page.Has("done"); }, 120s))
        std::printf("the page's probe did not finish\n");
    const std::int64_t toMs = fromMs + std::int64_t(seconds) * 1000;
    const long rssAtEnd = withMeterlab ? ProcessRssKb(pid_t(meterlab.process.processId())) : 0;
    long rssLong = 0;
    // The load keeps publishing through the longer run. If it is no longer than the measured time,
    // rssLong stays 0 and its figure is not printed.
    if (longSeconds > seconds) {
        watchMemory(longSeconds);
        rssLong = withMeterlab ? ProcessRssKb(pid_t(meterlab.process.processId())) : 0;
    }

    load.process.write("stop\n");
    load.process.closeWriteChannel();
    if (!WaitUntil([&] { return load.Has("stopped"); }, 60s))
        std::printf("the load did not stop\n");
    load.process.waitForFinished(10000);
    // Read only after the load was told to stop and given time to end, since its file is the list
    // of published readings that the page, meterlab and the floor are all held against.
    ExpectedReadings expected;
    expected.Load(expectedPath.toStdString());
    // Everything under way arrives: the floor's file and meterlab's lab.csv stop growing.
    waitUntilSteady([&] { return countLines(floorPath); }, 3s, 60s);
    QByteArray labCsv;
    if (withMeterlab) {
        waitUntilSteady(
            [&] {
                // Each poll fetches the whole file again. A failed request leaves the last good
                // copy and so the same count; the copy held when the count settles is the one
                // saved and checked.
                if (auto body = httpGet(network, base + QStringLiteral("/lab.csv")))
                    labCsv = *body;
                return labCsv.count('\n');
            },
            3s, 120s);
        QFile file(labCsvPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(labCsv);
        // Has to follow the last fetch of lab.csv, which meterlab itself serves. The exit status
        // is looked at only if the process ended within the 30 s.
        meterlab.process.terminate();
        if (!meterlab.process.waitForFinished(30000))
            std::printf("meterlab did not end on SIGTERM\n");
        else if (meterlab.process.exitCode() != 0)
            std::printf("meterlab ended with status %d\n", meterlab.process.exitCode());
    }
    // Ended only now that its file has stopped growing, so that messages still on their way are
    // not cut off and counted as lost.
    floor.process.terminate();
    floor.process.waitForFinished(10000);

    // The figures.
    const double perThousand = double(rate) / 1000;
    std::printf("load: %zu readings published in all, %.0f a second over the measured %.0f s\n",
                expected.Size(), double(expected.Between(fromMs, toMs).size()) / double(seconds),
                measured);
    if (withPage) {
        QFile file(dir + QStringLiteral("/summary.json"));
        file.open(QIODevice::ReadOnly);
        const QJsonObject s = QJsonDocument::fromJson(file.readAll()).object();
        // The probe's own start and end, in milliseconds, so that frames and task times are
        // divided by the time in which they were counted.
        const double window = (s.value("to").toDouble() - s.value("from").toDouble()) / 1000;
        const double fps = window > 0 ? s.value("frames").toDouble() / window : 0;
        // Seconds of work per second of window: 150 s of tasks in a window of 300 s is 0.5,
        // printed as 50 %.
        const double busy = window > 0 ? s.value("taskSeconds").toDouble() / window : 0;
        // Up to 30 benches the target is 55 frames a second; above that, 30.
        const double target = benches <= 30 ? 55 : 30;
        std::printf("page: %.1f frames a second (target at least %.0f: %s), main thread busy "
                    "%.0f %% (script %.0f %%, style %.0f %%, layout %.0f %%), %d meters, %d DOM "
                    "nodes, JS heap %.1f MB\n",
                    fps, target, qPrintable(verdict(fps >= target)), 100 * busy,
                    100 * s.value("scriptSeconds").toDouble() / window,
                    100 * s.value("styleSeconds").toDouble() / window,
                    100 * s.value("layoutSeconds").toDouble() / window, s.value("meters").toInt(),
                    s.value("nodes").toInt(), s.value("heapUsedBytes").toDouble() / 1e6);
        std::unordered_set<std::string> onScreen;
        for (const QJsonValue name : s.value("onScreen").toArray())
            onScreen.insert(name.toString().toStdString());
        // The window ends at the probe's own "to", not at toMs, so that readings are not expected
        // of the page after the probe had stopped watching it.
        PageTally tally;
        tally.Check(expected, (dir + QStringLiteral("/painted.tsv")).toStdString(),
                    (dir + QStringLiteral("/received.tsv")).toStdString(), fromMs,
                    std::int64_t(s.value("to").toDouble()), onScreen);
        // The limit follows the same split as the frame rate: 100 ms up to 30 benches, 250 ms
        // above.
        const double limit = benches <= 30 ? 100 : 250;
        // Emptiness is tested first because percentile() gives 0 for no values, and a page that
        // drew nothing would otherwise meet the target.
        std::printf("page latency, reading's time to its value drawn: %s (target p99 under %.0f "
                    "ms: %s)\n",
                    qPrintable(spread(tally.latencies)), limit,
                    qPrintable(verdict(!tally.latencies.empty() &&
                                       percentile(tally.latencies, 0.99) < limit)));
        std::printf("  reading's time to the page's stream: %s\n",
                    qPrintable(spread(tally.streamed)));
        std::printf("  the page's stream to drawn: %s\n", qPrintable(spread(tally.drawn)));
        std::printf("page: %zu of %d meters on the screen; readings due there (the last of "
                    "their input in a frame) %lld, never shown %lld; off the screen %lld, never "
                    "shown %lld; published never brought by the stream %lld; values drawn %lld, "
                    "of them no reading published %lld\n",
                    onScreen.size(), s.value("meters").toInt(), tally.due, tally.missed,
                    tally.dueOffScreen, tally.missedOffScreen, tally.notStreamed, tally.painted,
                    tally.unknown);
        const auto cpu = [&](const std::string &role) {
            // A role may be missing from either sample, for instance a process that started later;
            // it then counts as 0 instead of being added to a const map.
            const auto of = [&](const std::map<std::string, double> &usage) {
                const auto it = usage.find(role);
                return it == usage.end() ? 0.0 : it->second;
            };
            // CPU seconds gained over the time passed: 60 s more in 300 s is 20 % of one core. A
            // role with several processes can go over 100 %.
            return 100 * (of(after.chromium) - of(before.chromium)) / measured;
        };
        std::printf("chromium CPU: renderer %.0f %%, GPU process %.0f %%, browser %.0f %%, other "
                    "%.0f %% of a core\n",
                    cpu("renderer"), cpu("gpu"), cpu("browser"), cpu("other"));
    }
    if (withMeterlab) {
        // The second figure scales the share to a common load: at 30 benches, 600 readings a
        // second, a share of 3 % is 3 / 0.6 = 5 % per 1000 messages.
        const double share = 100 * (after.meterlab - before.meterlab) / measured;
        std::printf("meterlab: CPU %.1f %% of a core, %.2f %% per 1000 messages a second; RSS "
                    "%.1f MB at the start, %.1f MB after %d s",
                    share, share / perThousand, double(rssAtStart) / 1024, double(rssAtEnd) / 1024,
                    seconds);
        if (rssLong > 0)
            std::printf(", %.1f MB after %d s", double(rssLong) / 1024, longSeconds);
        std::printf("\n  RSS each minute (MB):");
        for (const auto &[at, kb] : rssSeries)
            std::printf(" %d:%.1f", at / 60, double(kb) / 1024);
        std::printf("\n");
        DeliveryTally tally;
        QList<QByteArray> rows = labCsv.split('\n');
        std::vector<std::string> lines;
        // Row 0 is the header. The newline at the end of the file leaves an empty last row, which
        // is skipped; an empty file gives one empty row and so no lines at all.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (!rows[i].isEmpty())
                lines.push_back(rows[i].toStdString());
        }
        // lab.csv is checked for delivery only: no arrival times are handed over, so no latency is
        // printed for it.
        tally.Check(expected, lines, {});
        std::printf("meterlab /lab.csv: %lld readings, lost %lld, duplicates %lld, out of order "
                    "%lld, not published %lld\n",
                    tally.received, tally.lost, tally.duplicates, tally.outOfOrder, tally.unknown);
    }
    {
        std::vector<std::string> lines;
        std::vector<double> arrivals;
        for (const std::string &text : ReadLines(floorPath.toStdString(), false)) {
            // A line that does not parse is left out. Both lists grow together, so that the same
            // index means the same message when the tally pairs a reading with its arrival.
            if (const auto line = ParseFloorLine(text)) {
                lines.push_back(line->line);
                arrivals.push_back(line->arrivalMs);
            }
        }
        DeliveryTally tally;
        tally.Check(expected, lines, arrivals);
        const double share = 100 * (after.floor - before.floor) / measured;
        std::printf("floor, mosquitto_sub -q 1 into a file: %lld readings, lost %lld, duplicates "
                    "%lld, out of order %lld, not published %lld; latency %s; CPU %.1f %% of a "
                    "core, %.2f %% per 1000 messages a second\n",
                    tally.received, tally.lost, tally.duplicates, tally.outOfOrder, tally.unknown,
                    qPrintable(spread(tally.latencies)), share, share / perThousand);
    }
    // The load average covers the whole machine, so it shows whether other work was competing
    // while the figures were taken.
    std::printf("broker CPU %.1f %%, load %.1f %% of a core; the machine's load average %.1f "
                "at the start, %.1f at the end (%d cores)\n",
                100 * (after.broker - before.broker) / measured,
                100 * (after.load - before.load) / measured, loadBefore, loadAfter,
                QThread::idealThreadCount());
    if (!keep.isEmpty())
        std::printf("files kept in %s\n", qPrintable(dir));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The child processes' signals, the HTTP requests and the timed waits all need an application
    // object with an event loop.
    QCoreApplication app(argc, argv);
    // Each line is written out as it ends, even into a pipe or a file, so a long run can be
    // followed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<int> runs = environmentList("METERS_LABPAGE_BENCHES", "30,100");
    // At least 5 s are measured, whatever is asked for: a setting of 0 gives 5.
    const int seconds = std::max(5, environmentNumber("METERS_LABPAGE_SECONDS", 300));
    const int longSeconds = environmentNumber("METERS_LABPAGE_LONG_SECONDS", 0);
    const char *keep = std::getenv("METERS_LABPAGE_OUT");
    if (runs.empty()) {
        std::printf("skipped (METERS_LABPAGE_BENCHES=0)\n");
        return 0;
    }
    if (longSeconds == 0)
        std::printf("meterlab's memory after a long run: set METERS_LABPAGE_LONG_SECONDS (e.g. "
                    "1800)\n");
    bool ran = true;
    // run() stands before `&& ran` so that it is called even after an earlier run failed; the
    // other way round, the first failure would skip the runs that follow. One failure is enough
    // for exit status 1.
    for (const int benches : runs)
        ran = run(benches, seconds, longSeconds, QString::fromLocal8Bit(keep ? keep : "")) && ran;
    return ran ? 0 : 1;
}
