// Prints, for each program: time from main() to the window's first painted frame and the peak
// memory of that run (medians over fresh processes), and the CPU share of one core used while
// connected to the simulated board at the program's poll rate, with CPU per completed exchange,
// without and with recording every reading to a file. Then meterlog's CPU share while it logs
// the simulated board at 50 ms per request, in both of its polls.
#include "bench/support/child_run.h"
#include "shell/application.h"
#include "quadmeter/tform1.h"
#include "tests/support/window_steps.h"
#include "unimeter/tform1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
Clock::time_point g_start;

// Reports the first paint of the watched window.
class FirstPaint : public QObject
{
  public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
            std::printf("%.3f\n", ms);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

std::unique_ptr<QWidget> makeWindow(const std::string &program)
{
    if (program == "unimeter")
        return std::make_unique<unimeter::TForm1>();
    return std::make_unique<quadmeter::TForm1>();
}

int childStartup(int argc, char **argv, const std::string &program)
{
    QApplication app(argc, argv);
    platform::Application::SetTitle(QStringLiteral("bench"));
    auto window = makeWindow(program);
    FirstPaint probe;
    window->installEventFilter(&probe);
    window->show();
    app.exec();
    return probe.seen ? 0 : 1;
}

// CPU time of all the process's threads, from the scheduler's own account (nanoseconds of run
// time). getrusage samples at the timer tick, which a program that wakes on a 50 ms timer can
// fall in step with: the figures then swing between a third and three times the truth.
double cpuSeconds(const QString &process = QStringLiteral("self"))
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    if (ids.isEmpty() && process == QLatin1String("self")) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        total = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// The board runs detached, its output in a file: a QProcess would add its pipes to every pass
// of the measured program's event loop and so to the figure.
struct DetachedBoard {
    qint64 pid = 0;
    QByteArray path; // empty when it did not start
};

DetachedBoard startBoard(const QTemporaryDir &dir)
{
    const QString out = dir.filePath(QStringLiteral("board.out"));
    QProcess launcher;
    launcher.setProgram(QStringLiteral(BOARDSIM_PATH));
    launcher.setStandardOutputFile(out);
    launcher.setStandardInputFile(QProcess::nullDevice());
    DetachedBoard board;
    if (!launcher.startDetached(&board.pid))
        return board;
    for (int i = 0; i < 200 && board.path.isEmpty(); ++i) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly))
            board.path = file.readLine().trimmed();
        if (board.path.isEmpty())
            QThread::msleep(10);
    }
    return board;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

qsizetype linesIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

// Counts the exchanges a window completes: an arrival that takes the exchange from a reply due
// back to idle (unimeter) or to the low byte due (quadmeter).
template <class Form> void countExchanges(Form &form, long long &completed)
{
    auto inner = form.PuertoCom->OnRxChar;
    form.PuertoCom->OnRxChar = [&form, &completed, inner](int count) {
        const auto before = form.Exchange().RxState;
        inner(count);
        if (before != 0 && form.Exchange().RxState == 0)
            ++completed;
    };
}

int childCpu(int argc, char **argv, const std::string &program, int seconds, bool record)
{
    QApplication app(argc, argv);
    platform::Application::SetTitle(QStringLiteral("bench"));
    platform::Application::SetPresenter(
        [](const QString &text, const QString &, platform::BoxIcon) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        });
    QTemporaryDir dir;
    const DetachedBoard board = startBoard(dir);
    if (board.path.isEmpty())
        return 1;
    const qint64 boardPid = board.pid;
    qputenv("METER_PORTS", board.path);
    auto window = makeWindow(program);
    window->show();
    QPushButton *button = nullptr;
    long long completed = 0;
    const QString recordPath = dir.filePath(QStringLiteral("record.csv"));
    if (auto *u = dynamic_cast<unimeter::TForm1 *>(window.get())) {
        button = u->Boton1;
        countExchanges(*u, completed);
        if (record)
            u->RecordTo(recordPath);
    } else {
        auto *q = static_cast<quadmeter::TForm1 *>(window.get());
        PickCom1(*q);
        button = q->Boton1;
        countExchanges(*q, completed);
        if (record)
            q->RecordTo(recordPath);
    }
    button->click();
    // Let the first polls settle, then measure.
    runEventLoopFor(500);
    const double cpu0 = cpuSeconds();
    const long long completed0 = completed;
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double share = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    const long long exchanges = completed - completed0;
    if (record && linesIn(recordPath) < exchanges)
        std::fprintf(stderr, "record has fewer lines than exchanges\n");
    std::printf("%.5f %lld\n", share, exchanges);
    button->click();
    ::kill(pid_t(boardPid), SIGTERM);
    return 0;
}

// meterlog logging the simulated board: its CPU share over the given time (from the scheduler's
// account of its threads) and the readings it recorded meanwhile.
int childMeterlog(int argc, char **argv, int seconds, bool single)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const DetachedBoard board = startBoard(dir);
    if (board.path.isEmpty())
        return 1;
    const QString record = dir.filePath(QStringLiteral("record.csv"));
    QStringList args{QStringLiteral("--device"), QString::fromLocal8Bit(board.path),
                     QStringLiteral("--period"), QStringLiteral("50"),
                     QStringLiteral("--output"), record};
    if (single)
        args << QStringLiteral("--single");
    QProcess meterlog;
    meterlog.setStandardOutputFile(QProcess::nullDevice());
    meterlog.setStandardErrorFile(dir.filePath(QStringLiteral("meterlog.err")));
    meterlog.start(QStringLiteral(METERLOG_PATH), args);
    if (!meterlog.waitForStarted())
        return 1;
    const QString pid = QString::number(meterlog.processId());
    runEventLoopFor(1000);
    const double cpu0 = cpuSeconds(pid);
    const qsizetype lines0 = linesIn(record);
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(seconds * 1000);
    const double share = (cpuSeconds(pid) - cpu0) / (wall.nsecsElapsed() / 1e9);
    const qsizetype readings = linesIn(record) - lines0;
    meterlog.terminate();
    meterlog.waitForFinished();
    ::kill(pid_t(board.pid), SIGTERM);
    std::printf("%.5f %lld\n", share, static_cast<long long>(readings));
    return meterlog.exitCode();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    g_start = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--startup") == 0)
        return childStartup(argc, argv, argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "--cpu") == 0)
        return childCpu(argc, argv, argv[2], std::atoi(argv[3]),
                        std::strcmp(argv[4], "record") == 0);
    if (argc >= 4 && std::strcmp(argv[1], "--meterlog") == 0)
        return childMeterlog(argc, argv, std::atoi(argv[2]), std::strcmp(argv[3], "single") == 0);

    const int runs = 15;
    const int seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
    for (const std::string program : {"unimeter", "quadmeter"}) {
        std::vector<double> times;
        std::vector<double> rss;
        for (int i = 0; i < runs; ++i) {
            const ChildResult r = RunChild(argv[0], {"--startup", program});
            if (!r.out.empty())
                times.push_back(std::stod(r.out));
            rss.push_back(r.maxRssKb / 1024.0);
        }
        std::printf("%-9s start-up to first painted frame: median %.1f ms over %zu runs "
                    "(target < 150 ms); peak memory median %.1f MB (target < 40 MB)\n",
                    program.c_str(), median(times), times.size(), median(rss));
        std::fflush(stdout);
        for (const std::string recording : {"plain", "record"}) {
            const ChildResult cpu =
                RunChild(argv[0], {"--cpu", program, std::to_string(seconds), recording});
            double share = 0;
            long long exchanges = 0;
            if (std::sscanf(cpu.out.c_str(), "%lf %lld", &share, &exchanges) == 2 && exchanges > 0)
                std::printf("%-9s CPU while connected to the simulated board%s: %.2f %% of one "
                            "core over %d s (target < 1 %%), %.1f us per exchange (%lld)\n",
                            program.c_str(), recording == "record" ? ", recording to a file" : "",
                            100.0 * share, seconds, share * seconds * 1e6 / double(exchanges),
                            exchanges);
            else
                std::printf("%-9s CPU measurement failed\n", program.c_str());
            std::fflush(stdout);
        }
    }
    for (const std::string poll : {"four", "single"}) {
        const ChildResult cpu = RunChild(argv[0], {"--meterlog", std::to_string(seconds), poll});
        double share = 0;
        long long readings = 0;
        if (std::sscanf(cpu.out.c_str(), "%lf %lld", &share, &readings) == 2 && readings > 0)
            std::printf("meterlog  %s poll at 50 ms, recording to a file: %.2f %% of one core "
                        "over %d s, %.1f us per reading (%lld)\n",
                        poll == "four" ? "four-channel" : "single-channel", 100.0 * share, seconds,
                        share * seconds * 1e6 / double(readings), readings);
        else
            std::printf("meterlog  %s CPU measurement failed\n", poll.c_str());
        std::fflush(stdout);
    }
    return 0;
}
