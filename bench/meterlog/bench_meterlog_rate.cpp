// meterlog --period 0 against the line's limit: readings per second with --single and over the
// four inputs, on boardsim --pace (which times every byte both ways as a 9600 bit/s line does)
// and on the board's own firmware in avrsim. Each run also checks every reading against the
// input it was given, and prints meterlog's share of a core.
//
//   bench_meterlog_rate [SECONDS]     (per run; default 10)
#include "core/reading.h"
#include "meterlog/record_gaps.h"
#include "meterlog/summary.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace
{

constexpr double ByteSeconds = 10.0 / 9600; // start bit, 8 data bits, stop bit
constexpr double ChannelPauseSeconds = 0.005;
// 0xFE, low byte, 0xFF, high byte; the four-channel poll adds its channel byte and the pause.
constexpr double SingleLimit = 1.0 / (4 * ByteSeconds);
constexpr double FourLimit = 1.0 / (5 * ByteSeconds + ChannelPauseSeconds);
// The pause runs from the moment the channel byte is handed over, so that byte crosses the line
// inside it: what the line itself allows over four inputs.
constexpr double FourWireLimit = 1.0 / (4 * ByteSeconds + ChannelPauseSeconds);

// Raw readings per input: boardsim's are given as readings, avrsim's as millivolts at 5 V that
// the simulated converter reads as mv * 1023 / 5000.
const std::map<std::string, unsigned> Readings{{"A0", 93}, {"A1", 372}, {"A2", 652}, {"A3", 1000}};

unsigned avrsimMillivolts(unsigned reading)
{
    // The smallest whole millivolts the simulated converter reads as `reading`.
    unsigned mv = reading * 5000 / 1023;
    while (mv * 1023 / 5000 < reading)
        ++mv;
    return mv;
}

double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A board process whose first line is its terminal's path.
class Board
{
  public:
    Board(const QString &program, const QStringList &args)
    {
        process_.start(program, args);
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
            path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~Board()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    const QString &Path() const { return path_; }

  private:
    QProcess process_;
    QString path_;
};

struct Run {
    long long readings = 0;
    long long wrong = 0;
    double seconds = 0; // first to last reading
    double cpuSeconds = 0;
    bool ok = false;
};

Run logFor(const QString &device, bool single, double seconds, const QString &out)
{
    Run run;
    QFile::remove(out);
    QStringList args{"--device", device, "--period", "0", "--seconds", QString::number(seconds),
                     "--output", out};
    if (single)
        args << "--single";
    const double cpuBefore = childrenCpuSeconds();
    QProcess meterlog;
    meterlog.start(QStringLiteral(METERLOG_PATH), args);
    if (!meterlog.waitForFinished(int(seconds * 1000) + 30000) || meterlog.exitCode() != 0) {
        std::printf("  meterlog failed: %s\n", meterlog.readAllStandardError().constData());
        return run;
    }
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    std::optional<std::int64_t> first, last;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const auto r = meterlog::RecordLineReading(std::string_view(line.constData(), line.size()));
        if (!r)
            continue;
        ++run.readings;
        run.wrong += r->reading != Readings.at(r->input.empty() ? "A0" : r->input);
        const auto t = meterlog::RecordTimeMilliseconds(r->time);
        if (!first)
            first = t;
        last = t;
    }
    if (first && last && *last > *first)
        run.seconds = double(*last - *first) / 1000.0;
    run.ok = run.readings > 1 && run.seconds > 0;
    return run;
}

void print(const char *board, bool single, const Run &run, double wall)
{
    const double limit = single ? SingleLimit : FourLimit;
    if (!run.ok) {
        std::printf("%-22s %-8s no readings\n", board, single ? "single" : "four");
        return;
    }
    const double rate = double(run.readings - 1) / run.seconds;
    std::printf("%-22s %-8s %7lld readings  %7.1f /s  limit %6.1f /s  %5.1f %%  meterlog CPU "
                "%4.1f %%%s\n",
                board, single ? "single" : "four", run.readings, rate, limit, 100.0 * rate / limit,
                100.0 * run.cpuSeconds / wall, run.wrong ? "  WRONG READINGS" : "");
    if (run.wrong)
        std::printf("  %lld readings differ from the inputs' values\n", run.wrong);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir dir;
    const QString out = dir.filePath("rate.csv");
    std::printf("meterlog --period 0, %.0f s per run; line limit at 9600 bit/s: %.1f readings/s "
                "single-channel (4 bytes), %.1f/s over four inputs (5 bytes and the 5 ms pause; "
                "%.1f/s with the channel byte crossing inside the pause)\n",
                seconds, SingleLimit, FourLimit, FourWireLimit);

    QStringList boardsimArgs{"--pace"};
    for (const auto &[input, reading] : Readings)
        boardsimArgs << "--reading" << QStringLiteral("%1=%2").arg(input[1]).arg(reading);
    struct Target {
        const char *name;
        QString program;
        QStringList args;
    };
    std::vector<Target> targets{{"boardsim --pace", QStringLiteral(BOARDSIM_PATH), boardsimArgs}};
#ifdef AVRSIM_PATH
    // simavr takes 11 bit times to receive a byte and the firmware converts for 0.1 ms before
    // it answers: the simulated chip alone allows some 209 readings/s single-channel.
    QStringList avrsimArgs;
    for (const auto &[input, reading] : Readings)
        avrsimArgs << "--mv"
                   << QStringLiteral("%1=%2").arg(input[1]).arg(avrsimMillivolts(reading));
    targets.push_back({"avrsim (firmware)", QStringLiteral(AVRSIM_PATH), avrsimArgs});
#endif
    for (const Target &target : targets) {
        for (const bool single : {true, false}) {
            const Board board(target.program, target.args);
            if (board.Path().isEmpty()) {
                std::printf("%-22s did not start\n", target.name);
                continue;
            }
            const Run run = logFor(board.Path(), single, seconds, out);
            print(target.name, single, run, seconds);
        }
    }
    return 0;
}
