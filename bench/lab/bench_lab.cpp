// A lab on one machine: a real Mosquitto broker on 127.0.0.1 with its own configuration, N
// simulated boards with fixed inputs, N `meterlog --publish` loggers (one per bench, topics
// lab/benchNN/A0..A3) and a subscriber that checks every message against the boards' inputs and
// the loggers' records: exact volts, each input's readings in order, none twice, none lost. It
// prints messages per second, the latency from a reading's time to its arrival, CPU per bench
// and for the broker, and what was lost. Two runs: a steady one, and one in which the broker is
// killed for a while in the middle, which also tells how long after the broker's return the
// loggers were connected again and how far apart they came.
//
//   bench_lab      METERS_LAB_BOARDS (30; 0 skips), METERS_LAB_SECONDS (60),
//                  METERS_LAB_OUTAGE_SECONDS (20)
#include "bench/lab/lab_broker.h"
#include "bench/lab/lab_check.h"
#include "bench/lab/lab_subscriber.h"
#include "meterlog/exit_status.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

int environmentNumber(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::max(0, std::atoi(text));
}

// CPU seconds (user + system) a process has used so far; 0 once it is gone.
double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

struct Logger {
    std::unique_ptr<BoardsimProcess> board;
    std::unique_ptr<QProcess> meterlog;
    LabBench bench;
    double reconnectedMs = 0; // UTC, when it said it was connected again; 0 until then
};

bool run(int boards, int seconds, int outageSeconds)
{
    const bool outage = outageSeconds > 0;
    std::printf("\n== %d benches, %d s%s\n", boards, seconds,
                outage ? qPrintable(QStringLiteral(", the broker killed at %1 s for %2 s")
                                        .arg(seconds / 3)
                                        .arg(outageSeconds))
                       : "");
    QTemporaryDir dir;
    LabBroker broker;
    if (!broker.Start()) {
        std::printf("the broker did not start:\n%s\n", qPrintable(broker.Log()));
        return false;
    }
    LabSubscriber subscriber(broker.Port(), "lab/#");
    if (!WaitUntil([&] { return subscriber.Subscribed(); }, 30s)) {
        std::printf("the subscriber did not get its subscription\n");
        return false;
    }

    std::vector<Logger> loggers(static_cast<std::size_t>(boards));
    for (int b = 0; b < boards; ++b) {
        Logger &l = loggers[std::size_t(b)];
        l.bench.prefix = QStringLiteral("lab/bench%1").arg(b + 1, 2, 10, QLatin1Char('0')).toUtf8();
        QStringList options;
        for (int i = 0; i < 4; ++i) {
            // Distinct fixed readings, so that every message's volts are known exactly.
            l.bench.readings[std::size_t(i)] = std::uint16_t(17 + (b * 131 + i * 257) % 1000);
            options << "--reading"
                    << QStringLiteral("%1=%2").arg(i).arg(l.bench.readings[std::size_t(i)]);
        }
        l.board = std::make_unique<BoardsimProcess>(options);
        if (!l.board->Started()) {
            std::printf("board %d did not start\n", b + 1);
            return false;
        }
        l.bench.record = dir.filePath(QStringLiteral("bench%1.csv").arg(b + 1));
        l.meterlog = std::make_unique<QProcess>();
        // Its lines pass through, each "connected again" noted with the moment it came.
        QProcess *meterlog = l.meterlog.get();
        double *reconnectedMs = &l.reconnectedMs;
        QObject::connect(meterlog, &QProcess::readyReadStandardError, meterlog,
                         [meterlog, reconnectedMs] {
                             const QByteArray text = meterlog->readAllStandardError();
                             if (*reconnectedMs == 0 && text.contains(": connected again"))
                                 *reconnectedMs = double(QDateTime::currentMSecsSinceEpoch());
                             std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
                         });
        l.meterlog->start(QStringLiteral(METERLOG_PATH),
                          {"--device", l.board->Path(), "--publish",
                           QStringLiteral("mqtt://127.0.0.1:%1/%2")
                               .arg(broker.Port())
                               .arg(QString::fromUtf8(l.bench.prefix)),
                           "--output", l.bench.record});
    }

    QElapsedTimer clock;
    clock.start();
    std::map<qint64, double> cpuAtStart;
    for (const Logger &l : loggers) {
        cpuAtStart[l.meterlog->processId()] = cpuSeconds(l.meterlog->processId());
        cpuAtStart[l.board->ProcessId()] = cpuSeconds(l.board->ProcessId());
    }
    double brokerCpu = -cpuSeconds(broker.ProcessId());
    double brokerSeconds = 0;
    QElapsedTimer brokerUp;
    brokerUp.start();
    double brokerBackMs = 0; // UTC
    if (outage) {
        RunEventLoopFor(std::chrono::seconds(seconds / 3));
        brokerCpu += cpuSeconds(broker.ProcessId());
        brokerSeconds += double(brokerUp.elapsed()) / 1000;
        broker.Kill();
        std::printf("broker killed at %.1f s\n", double(clock.elapsed()) / 1000);
        RunEventLoopFor(std::chrono::seconds(outageSeconds));
        if (!broker.Start()) {
            std::printf("the broker did not start again:\n%s\n", qPrintable(broker.Log()));
            return false;
        }
        std::printf("broker back at %.1f s\n", double(clock.elapsed()) / 1000);
        brokerBackMs = double(QDateTime::currentMSecsSinceEpoch());
        brokerUp.restart();
        brokerCpu -= cpuSeconds(broker.ProcessId());
    }
    RunEventLoopFor(std::chrono::milliseconds(seconds * 1000 - clock.elapsed()));
    if (outage) {
        // A logger waits up to the longest retry step (30 s) between attempts: the run goes on
        // until every one is back, so that what is lost is the loggers' doing, not the run's end.
        const auto allBack = [&] {
            return std::all_of(loggers.begin(), loggers.end(),
                               [](const Logger &l) { return l.reconnectedMs > 0; });
        };
        if (!allBack()) {
            const qint64 due = clock.elapsed();
            WaitUntil(allBack, 40s);
            std::printf("the run went on %.1f s for the last loggers to come back\n",
                        double(clock.elapsed() - due) / 1000);
        }
    }
    const double wall = double(clock.elapsed()) / 1000;
    brokerCpu += cpuSeconds(broker.ProcessId());
    brokerSeconds += double(brokerUp.elapsed()) / 1000;
    double meterlogCpu = 0, boardCpu = 0;
    for (const Logger &l : loggers) {
        meterlogCpu += cpuSeconds(l.meterlog->processId()) - cpuAtStart[l.meterlog->processId()];
        boardCpu += cpuSeconds(l.board->ProcessId()) - cpuAtStart[l.board->ProcessId()];
    }

    // The loggers end as on Ctrl-C: each lets what still waits go out, then says "offline".
    for (Logger &l : loggers)
        l.meterlog->terminate();
    int failedLoggers = 0;
    int unpublishedLoggers = 0; // status 8: not back before the end, their backlog left
    for (Logger &l : loggers) {
        if (!l.meterlog->waitForFinished(60000) || l.meterlog->exitStatus() != QProcess::NormalExit)
            ++failedLoggers;
        else if (l.meterlog->exitCode() == meterlog::NotAllPublished)
            ++unpublishedLoggers;
        else if (l.meterlog->exitCode() != meterlog::Finished)
            ++failedLoggers;
    }
    // Then everything on its way reaches the subscriber.
    std::size_t seen = subscriber.Count();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 5000) {
        RunEventLoopFor(250ms);
        if (subscriber.Count() != seen) {
            seen = subscriber.Count();
            quiet.restart();
        }
    }

    const std::vector<LabMessage> messages = subscriber.Take();
    std::map<QByteArray, std::vector<const LabMessage *>> perBench;
    for (const LabMessage &m : messages)
        perBench[m.topic.left(m.topic.lastIndexOf('/'))].push_back(&m);
    LabTally tally;
    for (const Logger &l : loggers)
        tally.Check(l.bench, perBench[l.bench.prefix]);
    // How long after the broker's return each logger was connected again, and how far apart
    // (in step, they all knock in the same instant).
    std::vector<double> returns;
    for (const Logger &l : loggers) {
        if (outage && l.reconnectedMs >= brokerBackMs)
            returns.push_back((l.reconnectedMs - brokerBackMs) / 1000);
    }

    std::printf("messages: %lld readings received (%lld recorded), %.1f per second over %.0f s\n",
                tally.messages, tally.recorded, double(tally.messages) / wall, wall);
    std::printf("latency, reading's time to arrival: median %.1f ms, 99th percentile %.1f ms, "
                "longest %.1f ms\n",
                percentile(tally.latencies, 0.5), percentile(tally.latencies, 0.99),
                percentile(tally.latencies, 1.0));
    std::printf("CPU per bench: meterlog %.2f %%, boardsim %.2f %% of a core; broker %.2f %% "
                "(while up)\n",
                100.0 * meterlogCpu / boards / wall, 100.0 * boardCpu / boards / wall,
                100.0 * brokerCpu / std::max(brokerSeconds, 0.001));
    if (outage) {
        std::sort(returns.begin(), returns.end());
        std::printf("back after the broker's return: %zu of %d loggers, first %.2f s, median "
                    "%.2f s, last %.2f s; spread %.0f ms\n",
                    returns.size(), boards, percentile(returns, 0), percentile(returns, 0.5),
                    percentile(returns, 1.0),
                    returns.empty() ? 0.0 : 1000 * (returns.back() - returns.front()));
    }
    std::printf("checked: lost %lld, duplicates %lld, out of order %lld, wrong volts %lld, not "
                "in a record %lld; loggers that did not end cleanly %d, that ended with readings "
                "unpublished %d\n",
                tally.lost, tally.duplicates, tally.outOfOrder, tally.wrong, tally.unknown,
                failedLoggers, unpublishedLoggers);
    return tally.lost == 0 && tally.wrong == 0 && tally.outOfOrder == 0 && failedLoggers == 0 &&
           unpublishedLoggers == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The figures in their place among the loggers' lines when both go to one terminal or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int boards = environmentNumber("METERS_LAB_BOARDS", 30);
    const int seconds = std::max(3, environmentNumber("METERS_LAB_SECONDS", 60));
    const int outage = std::min(environmentNumber("METERS_LAB_OUTAGE_SECONDS", 20), seconds / 2);
    if (boards == 0) {
        std::printf("skipped (METERS_LAB_BOARDS=0)\n");
        return 0;
    }
    const bool steady = run(boards, seconds, 0);
    const bool outageRun = run(boards, seconds, std::max(1, outage));
    return steady && outageRun ? 0 : 1;
}
