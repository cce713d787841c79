// Soak: unimeter and quadmeter, each in a process of its own, connected to a simulated board with
// moving inputs for a given time (default 2 minutes; an hour by hand: --seconds 3600). Each
// prints its resident memory growth after a warm-up, how late its poll ticks come (p50, p99,
// worst, and the earliest, which would be negative for a tick that came early) and the longest
// gap between two completed readings.
//   bench_soak [--seconds N]
#include "shell/application.h"
#include "quadmeter/tform1.h"
#include "tests/support/window_steps.h"
#include "unimeter/tform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE) / 1024;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// Notes when each poll tick is delivered, before the form's handler runs.
class TickProbe : public QObject
{
  public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ticks.push_back(Clock::now());
        return QObject::eventFilter(watched, event);
    }
    std::vector<Clock::time_point> ticks;
};

// How late each tick came against the timer's own schedule: one interval after the previous
// due time, or after the previous tick when that one missed a whole interval. Negative: early.
std::vector<double> lateness(const std::vector<Clock::time_point> &ticks,
                             Clock::time_point firstDue, std::chrono::milliseconds interval)
{
    std::vector<double> late;
    Clock::time_point due = firstDue;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        if (k > 0) {
            due += interval;
            if (ticks[k - 1] > due)
                due = ticks[k - 1] + interval;
        }
        late.push_back(ms(ticks[k] - due));
    }
    return late;
}

struct Window {
    std::unique_ptr<QWidget> widget;
    QTimer *timer = nullptr;
    platform::TVaComm *port = nullptr;
    QPushButton *button = nullptr;
    std::function<int()> rxState;
};

Window makeWindow(const std::string &program)
{
    Window w;
    if (program == "unimeter") {
        auto form = std::make_unique<unimeter::TForm1>();
        w.timer = form->Timer1;
        w.port = form->PuertoCom;
        w.button = form->Boton1;
        w.rxState = [f = form.get()] { return int(f->Exchange().RxState); };
        w.widget = std::move(form);
    } else {
        auto form = std::make_unique<quadmeter::TForm1>();
        PickCom1(*form);
        w.timer = form->Timer1;
        w.port = form->PuertoCom;
        w.button = form->Boton1;
        w.rxState = [f = form.get()] { return int(f->Exchange().RxState); };
        w.widget = std::move(form);
    }
    return w;
}

void runLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

int soak(int argc, char **argv, const std::string &program, int seconds)
{
    QApplication app(argc, argv);
    int boxes = 0;
    platform::Application::SetPresenter(
        [&](const QString &text, const QString &, platform::BoxIcon) {
            ++boxes;
            std::fprintf(stderr, "%s: box: %s\n", program.c_str(), qPrintable(text));
        });
    // The board's output goes to a file, not a pipe, so that it adds nothing to the event loop.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("board.out"));
    QProcess board;
    board.setProgram(QStringLiteral(BOARDSIM_PATH));
    board.setStandardOutputFile(out);
    board.setStandardInputFile(QProcess::nullDevice());
    board.start();
    QByteArray path;
    for (QElapsedTimer waited; path.isEmpty() && board.state() != QProcess::NotRunning;) {
        if (!waited.isValid())
            waited.start();
        if (QFile file(out); file.open(QIODevice::ReadOnly))
            path = file.readLine().trimmed();
        if (path.isEmpty())
            QThread::msleep(5);
        if (waited.elapsed() > 30000)
            break;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "%s: the simulated board did not start\n", program.c_str());
        return 1;
    }
    qputenv("METER_PORTS", path);

    Window w = makeWindow(program);
    w.widget->show();
    TickProbe probe;
    w.timer->installEventFilter(&probe);
    std::vector<Clock::time_point> readings;
    const auto handler = w.port->OnRxChar;
    w.port->OnRxChar = [&, handler](int count) {
        const int before = w.rxState();
        handler(count);
        if (before != 0 && w.rxState() == 0)
            readings.push_back(Clock::now());
    };
    w.button->click();
    const Clock::time_point firstDue = Clock::now() + w.timer->remainingTimeAsDuration();

    const auto warmUp = std::chrono::seconds(std::clamp(seconds / 10, 1, 60));
    runLoopFor(warmUp);
    const long long rssAfterWarmUp = residentKb();
    const Clock::time_point measured = Clock::now();
    const std::size_t ticksInWarmUp = probe.ticks.size();
    readings.erase(readings.begin(), readings.end() - std::min<std::ptrdiff_t>(1, readings.size()));
    runLoopFor(std::chrono::seconds(seconds) - warmUp);
    const long long rssAtEnd = residentKb();
    const Clock::time_point end = Clock::now();
    w.button->click();
    board.terminate();
    board.waitForFinished();

    std::vector<double> late =
        lateness(probe.ticks, firstDue, std::chrono::milliseconds(w.timer->interval()));
    late.erase(late.begin(), late.begin() + std::ptrdiff_t(std::min(ticksInWarmUp, late.size())));
    double longestGap = 0;
    Clock::time_point previous = readings.empty() ? measured : readings.front();
    for (const auto &t : readings) {
        longestGap = std::max(longestGap, ms(t - previous));
        previous = t;
    }
    longestGap = std::max(longestGap, ms(end - previous));
    std::printf("%-9s %d s (warm-up %lld s): RSS %.1f MB after warm-up, growth %+lld kB; "
                "%zu ticks, lateness p50 %.2f ms, p99 %.2f ms, worst %.2f ms, earliest %+.2f ms; "
                "%zu readings, longest gap between readings %.1f ms; %d boxes\n",
                program.c_str(), seconds, static_cast<long long>(warmUp.count()),
                rssAfterWarmUp / 1024.0, rssAtEnd - rssAfterWarmUp, late.size(),
                percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0),
                late.empty() ? 0.0 : *std::min_element(late.begin(), late.end()), readings.size(),
                longestGap, boxes);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--soak") == 0)
        return soak(argc, argv, argv[2], std::atoi(argv[3]));
    int seconds = 120;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(2, std::atoi(argv[i + 1]));

    // Both programs at once, each in its own process, as a user would run them.
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const char *program : {"unimeter", "quadmeter"}) {
        auto &run = runs.emplace_back(std::make_unique<QProcess>());
        run->setProcessChannelMode(QProcess::ForwardedChannels);
        run->start(
            QString::fromLocal8Bit(argv[0]),
            {QStringLiteral("--soak"), QString::fromLatin1(program), QString::number(seconds)});
    }
    int failed = 0;
    for (auto &run : runs) {
        run->waitForFinished(-1);
        failed += run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0;
    }
    return failed == 0 ? 0 : 1;
}
