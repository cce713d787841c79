// Prints the trend's figures (medians):
//   - appending one reading, to the store alone and through the window's Add();
//   - a redraw of a 24-hour, four-input session at 1920x1080 (target < 16 ms): decimation and
//     painting with our strip chart, against Qt Charts fed the same decimated points (1 px lines,
//     update and render apart, antialiased and not);
//   - memory of the whole program (quadmeter's window and the trend window with that session,
//     offscreen): the process's resident set (target < 60 MB);
//   - one pan step and one follow step of the chart at 1920x1080 (target < 8 ms each);
//   - quadmeter's CPU per exchange against the simulated board with no trend at all, the trend
//     closed and open (target: open at most 1.5 times closed).
#include "bench/support/child_run.h"
#include "core/reading.h"
#include "trend/chart_painter.h"
#include "trend/decimation.h"
#include "trend/session_store.h"
#include "trend/trend_chart.h"
#include "trend/trend_window.h"
#include "window/window_readings.h"
#include "quadmeter/tform1.h"

#include "shell/application.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// 86 400 000 ms, which at one reading each 50 ms makes 1 728 000 readings.
constexpr std::int64_t Day = 24LL * 3600 * 1000;
constexpr QSize FullHd(1920, 1080);

// Takes its own copy because it sorts. An even number of samples gives the upper of the two middle
// ones: of 30, index 15, the sixteenth smallest. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// CPU time of this thread: on a machine busy with other work the wall clock counts the waits for
// a core too, the thread's own time only what the step costs.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the step rounds + 1 times: once with -1, untimed, then with 0 to rounds - 1. A step that
// uses its argument must therefore cope with -1, and one that accumulates anything counts the
// warm-up too.
template <typename F> double medianMs(int rounds, F &&step)
{
    step(-1); // warm up
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadMs();
        step(i);
        samples.push_back(threadMs() - start);
    }
    return median(samples);
}

// A day of quadmeter ending now: one input every 50 ms in turn. Slow waveforms with a count or
// two of noise, as real inputs give; or, for the worst case, noise over the whole scale so that
// every pixel column of every curve spans the plot's height.
enum class Signals { Realistic, FullScaleNoise };

// Hands add() the readings in order of time, both ends of the day included, so 1 728 001 of them.
// Each input gets every fourth one, a reading per 200 ms.
template <typename Add> void fillDay(std::int64_t end, Signals kind, Add &&add)
{
    // The seed is fixed, so the same end and kind give the same readings on each run.
    std::mt19937 random(7);
    double walk = 300;
    for (std::int64_t t = end - Day, i = 0; t <= end; t += 50, ++i) {
        const int input = int(i % 4);
        double raw = 0;
        if (kind == Signals::FullScaleNoise) {
            raw = double(random() % 1024);
        } else {
            // Seconds since midnight UTC, so the shapes below hang on the time of day and not on
            // where the session begins.
            const double s = double(t % Day) / 1000.0;
            switch (input) {
            case 0:
                // One full wave an hour, between 350 and 652 counts with the noise.
                raw = 500 + 150 * std::sin(s / 3600.0 * 6.283) + double(random() % 3);
                break;
            case 1:
                // A sawtooth that moves once a second, by a third of a count: from 60 up to about
                // 259.7, then back to 60 every ten minutes.
                raw = 60 + double(std::int64_t(s) % 600) / 3.0;
                break;
            case 2:
                raw = 93 + double(random() % 7);
                break;
            default:
                // A walk of -2 to 2 counts a step, held on the scale. The cast to int comes before
                // the subtraction because the generator's values are unsigned, and 0 - 2 would
                // wrap to a huge number.
                walk = std::clamp(walk + double(int(random() % 5) - 2), 0.0, 1023.0);
                raw = walk;
            }
        }
        core::RecordEntry e;
        e.utcMilliseconds = t;
        e.utcOffsetMinutes = -180;
        e.input = input;
        // Clamped before the cast, as converting a double outside the target's range is undefined.
        // The cast drops the fraction: 500.9 becomes 500.
        e.reading = std::uint16_t(std::clamp(raw, 0.0, 1023.0));
        add(e);
    }
}

void benchAppend()
{
    constexpr int Readings = 1'728'000;
    std::vector<double> store, window;
    // Each round starts with an empty store and a new window, so the cost of growing from nothing
    // to a full day is part of the figure.
    for (int round = 0; round < 5; ++round) {
        trend::SessionStore s(4);
        std::int64_t t = 0;
        double start = threadMs();
        for (int i = 0; i < Readings; ++i, t += 50)
            s.Append(i % 4, t, 0, std::uint16_t(i & 1023));
        // Milliseconds for the whole loop turned into microseconds a reading: 172.8 ms would be
        // 172 800 us over 1 728 000 readings, or 0.1 us.
        store.push_back((threadMs() - start) * 1000.0 / Readings);

        // The window is not shown and no event loop runs in this round, so what is timed is the
        // work Add() does before it returns, without refreshes or painting.
        trend::TTrendWindow w(trend::FourInputCurves());
        core::RecordEntry e;
        start = threadMs();
        for (int i = 0; i < Readings; ++i) {
            e.utcMilliseconds = std::int64_t(i) * 50;
            e.input = i % 4;
            e.reading = std::uint16_t(i & 1023);
            w.Add(e);
        }
        window.push_back((threadMs() - start) * 1000.0 / Readings);
    }
    std::printf("append one reading: store %.3f us, window Add() %.3f us (a day of quadmeter, "
                "1 728 000 readings, median of 5)\n",
                median(store), median(window));
}

// Qt Charts fed the same decimated points: each column's first, extremes and last as four points
// at the column's moment (Qt Charts has no break in a line, so pauses are joined). Its series drawn
// with a 1 px pen like ours; the update (new points into the series) and the render apart, the
// render with and without antialiasing.
struct QtChartsTimes {
    double update = 0;
    double renderAntialiased = 0;
    double renderAliased = 0;
};

// Ownership follows Qt Charts: the chart takes the axes and series added to it, and the view takes
// the chart, so destroying the view at the end frees them all.
QtChartsTimes qtChartsRedraw(const trend::SessionStore &store, const trend::TimeRange &range,
                             int width)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *x = new QValueAxis, *y = new QValueAxis;
    x->setRange(double(range.from), double(range.to));
    y->setRange(0, 55);
    // The axes join the chart before the series are made, since a series can only be attached to
    // an axis once both belong to the same chart.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    std::vector<QList<QPointF>> points(4);
    std::vector<QLineSeries *> series;
    for (int c = 0; c < 4; ++c) {
        const auto d = trend::Decimate(store.Curve(c), range, width, 1000);
        for (const auto &col : d.columns) {
            const double t = double(trend::ColumnStart(range, width, col.x));
            // The four points share one moment, so a column becomes a vertical stroke, joined to
            // the next column by a line from its last value to the next one's first.
            for (const std::uint16_t raw : {col.first, col.earlier, col.later, col.last})
                points[std::size_t(c)] << QPointF(t, trend::VoltsOfRaw(raw));
        }
        auto *s = new QLineSeries;
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        // Starts from the series' own pen so that the colour the chart gave it stays and only the
        // width changes.
        QPen pen = s->pen();
        pen.setWidthF(1.0);
        s->setPen(pen);
        series.push_back(s);
    }
    QChartView view(chart);
    view.resize(FullHd);
    view.show();
    QImage image(FullHd, QImage::Format_ARGB32_Premultiplied);
    // A second set of points, 0.1 V higher, so that each update really changes the curves. The
    // warm-up's -1 % 2 is -1, which picks the shifted set; round 0 then picks the plain one, and
    // so on in turn. The last round, 14, leaves the plain points in place for the renders.
    std::vector<QList<QPointF>> shifted = points;
    for (auto &list : shifted)
        for (QPointF &p : list)
            p.setY(p.y() + 0.1);
    QtChartsTimes times;
    times.update = medianMs(15, [&](int i) {
        for (int c = 0; c < 4; ++c)
            series[std::size_t(c)]->replace(i % 2 ? shifted[std::size_t(c)]
                                                  : points[std::size_t(c)]);
    });
    const auto render = [&](bool antialiased) {
        view.setRenderHint(QPainter::Antialiasing, antialiased);
        return medianMs(15, [&](int) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            view.render(&p);
        });
    };
    times.renderAntialiased = render(true);
    times.renderAliased = render(false);
    return times;
}

void benchRedraw()
{
    for (const Signals kind : {Signals::Realistic, Signals::FullScaleNoise}) {
        trend::SessionStore store(4);
        // The end is a fixed moment, a whole multiple of Day, so the session runs from midnight to
        // midnight UTC and is the same on each run, unlike the live benches, which end at the
        // current time.
        fillDay(1'772'409'600'000, kind, [&](const core::RecordEntry &e) {
            store.Append(e.input, e.utcMilliseconds, e.utcOffsetMinutes, e.reading);
        });
        trend::ChartContent content;
        // The content only points at the store, which must outlive it; both last for this round of
        // the loop.
        content.store = &store;
        for (const auto &c : trend::FourInputCurves())
            content.curves.push_back({c.name, c.colour, true});
        // Both optional times can be read without a check because fillDay has just put readings in
        // the store.
        content.time = {*store.FirstTime(), *store.LastTime()};
        content.volts = {0, 55};
        content.legend = true;
        content.title = QStringLiteral("bench");
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(13);
        trend::ChartPainter painter(font);
        // The plot is narrower than the picture where the scales take room; its width decides how
        // many columns are decimated, here and for Qt Charts alike.
        const trend::PlotArea a = painter.Plot(FullHd, content);
        // Summing the sizes and testing the sum afterwards makes the result count for something,
        // so the compiler cannot drop the decimation as unused work.
        std::size_t columns = 0;
        const double decimation = medianMs(30, [&](int) {
            for (int c = 0; c < 4; ++c)
                columns += trend::Decimate(store.Curve(c), content.time, a.width,
                                           trend::GapThreshold(store.Curve(c)))
                               .columns.size();
        });
        if (columns == 0)
            std::printf("nothing decimated\n");
        QImage image(FullHd, QImage::Format_ARGB32_Premultiplied);
        // Sets the line width before any timing. As each call sets its own, the three calls among
        // the printf arguments may run in whatever order the compiler chooses.
        const auto redraw = [&](bool antialiased, double width) {
            painter.SetLineWidth(width);
            return medianMs(30, [&](int) {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, antialiased);
                painter.Paint(p, FullHd, content);
            });
        };
        const char *name = kind == Signals::Realistic ? "slow inputs with noise"
                                                      : "worst case, noise over the whole scale";
        std::printf("redraw of a 24-hour four-input session (%zu readings) at 1920x1080, %s "
                    "(CPU time of the drawing thread):\n"
                    "  decimation of the four curves to %d columns: %.2f ms\n"
                    "  whole chart, our strip chart: hairlines %.2f ms as the window draws them, "
                    "antialiased hairlines %.2f ms (target < 16 ms); antialiased 1.5 px lines as "
                    "saved pictures draw them %.2f ms\n",
                    store.Size(), name, a.width, decimation, redraw(false, 1.0), redraw(true, 1.0),
                    redraw(true, 1.5));
        const QtChartsTimes qt = qtChartsRedraw(store, content.time, a.width);
        std::printf("  Qt Charts with the same decimated points, 1 px lines: update (new points) "
                    "%.2f ms; render antialiased %.2f ms, not antialiased %.2f ms\n",
                    qt.update, qt.renderAntialiased, qt.renderAliased);
        // Standard output is fully buffered when it goes to a file or pipe, so without this the
        // figures of the first kind would not appear until much later.
        std::fflush(stdout);
    }
}

// A refresh interval's worth of quadmeter readings (one each 50 ms), then the window catches
// up and repaints; so many times.
[[gnu::noinline]] void refreshCycles(trend::TTrendWindow &w, std::int64_t &now, int cycles)
{
    // `now` is a reference so that a later call carries on where the last one stopped and time in
    // the session never goes back.
    int refreshes = 0;
    // This lambda holds a reference to the local counter, and the connection has no receiver whose
    // end would cut it. It must be disconnected before returning, or the next refresh would write
    // to a variable that is gone.
    const auto counting =
        QObject::connect(w.Chart(), &trend::TTrendChart::Refreshed, [&] { ++refreshes; });
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // As many readings as fit in one refresh interval: an interval of 1000 ms would give 20,
        // five for each input.
        for (int i = 0; i < int(trend::TTrendChart::RefreshInterval.count() / 50); ++i) {
            now += 50;
            core::RecordEntry e;
            e.utcMilliseconds = now;
            e.input = i % 4;
            e.reading = std::uint16_t(500 + i);
            w.Add(e);
        }
        const int before = refreshes;
        QEventLoop loop;
        // Ends the wait after two seconds if no refresh comes, so the bench cannot hang here.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        QObject::connect(w.Chart(), &trend::TTrendChart::Refreshed, &loop, &QEventLoop::quit);
        // A quit() sent before exec() has started is lost, so the loop is entered only if no
        // refresh has come since `before` was read.
        if (refreshes == before)
            loop.exec();
        QCoreApplication::processEvents(); // the repaint
    }
    QObject::disconnect(counting);
}

// The live window's own cost: CPU per refresh (chart, legend, readout, repaint) while it follows
// the last two minutes of a full day, or the whole day, and the chart's drawing alone.
void benchLiveRefresh(bool wholeDay)
{
    trend::TTrendWindow w(trend::FourInputCurves());
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // The whole day goes in before the window is shown, so the refreshes measured later work on a
    // full session.
    fillDay(now, Signals::Realistic, [&](const core::RecordEntry &e) { w.Add(e); });
    w.show();
    if (wholeDay)
        w.Chart()->ShowWholeSession();
    constexpr int WarmUp = 4;
    constexpr int Cycles = 24;
    refreshCycles(w, now, WarmUp); // past the window's first paint
    const double start = threadMs();
    refreshCycles(w, now, Cycles);
    // A mean over the 24 cycles, not a median, and it includes adding each cycle's readings. The
    // waits for the refresh timer cost next to nothing because threadMs() counts CPU time only.
    const double perRefresh = (threadMs() - start) / Cycles;
    const QSize size = w.Chart()->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The content is built once, outside the timing, so the figure below is that of Paint() alone.
    const trend::ChartContent content = w.Chart()->Content({}, false);
    const double drawing = medianMs(30, [&](int) {
        QPainter p(&image);
        w.Chart()->Painter().Paint(p, size, content);
    });
    std::printf("live window following %s, chart %dx%d: %.2f ms of CPU per refresh (every "
                "%lld ms while readings come), drawing the chart once %.2f ms\n",
                wholeDay ? "a whole day" : "the last 2 minutes of a full day", size.width(),
                size.height(), perRefresh,
                static_cast<long long>(trend::TTrendChart::RefreshInterval.count()), drawing);
}

// Defined further down with the helpers of the child processes, but benchPointerSteps needs it
// before that.
void runEventLoopFor(int ms);

// Counts paint events on their way to the chart. Returning false lets them through; true would
// swallow them and the chart would not be painted.
struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// Returns at the next Refreshed, or after three seconds without one. It does not notice a refresh
// that was emitted before the call, so a caller reports the change with SessionChanged() first and
// runs no events in between.
void waitForRefresh(trend::TTrendChart &chart)
{
    QEventLoop loop;
    QObject::connect(&chart, &trend::TTrendChart::Refreshed, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The chart at the pointer's speed, on a 24-hour four-input session at 1920x1080: one step of a
// drag that pans the whole day (a mouse move and the repaint it brings), the exact picture drawn
// once the pointer rests, and one step of following the last two minutes (a second of readings,
// the chart's refresh and its repaint). Target < 8 ms each step (a frame at 120 Hz).
void benchPointerSteps()
{
    for (const Signals kind : {Signals::Realistic, Signals::FullScaleNoise}) {
        trend::SessionStore store(4);
        std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        fillDay(now, kind, [&](const core::RecordEntry &e) {
            store.Append(e.input, e.utcMilliseconds, e.utcOffsetMinutes, e.reading);
        });
        trend::TTrendChart chart(store, trend::FourInputCurves());
        chart.resize(FullHd);
        chart.show();
        PaintCount paints;
        chart.installEventFilter(&paints);
        // Shown and exposed: from here on a repaint paints.
        for (int i = 0; i < 100 && paints.count == 0; ++i)
            runEventLoopFor(10);
        chart.SessionChanged();
        waitForRefresh(chart);
        chart.ShowWholeSession();
        chart.repaint();
        // Taken after the set-up has painted, so that the check at the end counts only the
        // repaints of the measured steps.
        const int paintedBefore = paints.count;

        const trend::PlotArea a = chart.Plot();
        const QPoint start(a.left + a.width / 2, a.top + a.height / 2);
        // sendEvent delivers at once and returns when the chart has handled the event, so the
        // handling falls inside the timed step and the event can live on the stack.
        const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, chart.mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&chart, &e);
        };
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QPoint at = start;
        // One long drag: the press came before and the release comes after, and each step moves 3
        // px further, 93 px in all with the warm-up. repaint() paints before it returns, where
        // update() would only post a paint that the timing would miss.
        const double pan = medianMs(30, [&](int) {
            at += QPoint(3, 0);
            mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            chart.repaint();
        });
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Lets whatever the drag has posted run now and not during the next measurement.
        QCoreApplication::processEvents();
        // The exact picture of a view the chart has not drawn yet, as at the end of a drag: a
        // short drag let go, and the repaint.
        const double exact = medianMs(10, [&](int i) {
            // The drags go right and left by turns, the warm-up's -1 counting as odd and so going
            // right. They undo each other and do not add up to one long pan.
            const QPoint to = start + QPoint(i % 2 ? 40 : -40, 0);
            mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            chart.repaint();
        });

        chart.FollowLastMinutes();
        chart.repaint();
        std::mt19937 random(11);
        // Twenty readings at 50 ms, five for each input, then one notice to the chart for the lot.
        // The calmer kind keeps the curves apart: input 2 lies between 600 and 604.
        const auto second = [&] {
            for (int i = 0; i < 20; ++i) {
                now += 50;
                const int input = i % 4;
                const auto raw = std::uint16_t(kind == Signals::FullScaleNoise
                                                   ? random() % 1024
                                                   : 400 + input * 100 + random() % 5);
                store.Append(input, now, -180, raw);
            }
            chart.SessionChanged();
        };
        // Each step begins by waiting for the refresh of a batch already added, so the first batch
        // is needed before the loop. Every later one is added at the end of a step, after its time
        // was taken.
        second();
        std::vector<double> follow, columns;
        // Steps -2 and -1 run without being recorded while the chart settles into following, which
        // leaves 12 samples.
        for (int step = -2; step < 12; ++step) {
            const double begin = threadMs();
            waitForRefresh(chart);
            chart.repaint();
            if (step >= 0) {
                follow.push_back(threadMs() - begin);
                columns.push_back(chart.ColumnsDrawnLast());
            }
            second();
        }
        // The voltage scale in the text is read from the view the chart ended with: a top above 50
        // V is reported as 0-55 V, anything lower as 0-12 V.
        std::printf(
            "pointer steps on a 24-hour four-input session at 1920x1080 (plot %dx%d, %s), %s "
            "(CPU time of the window's thread, target < 8 ms a step):\n"
            "  pan, one mouse move of a drag across the whole day and its repaint: %.2f "
            "ms\n"
            "  the exact picture of a new view (as when the pointer rests): %.2f ms\n"
            "  follow the last 2 minutes, one refresh (a second of readings) and its "
            "repaint: %.2f ms, drawing %.0f of the plot's columns\n",
            a.width, a.height, chart.View().Volts().high > 50 ? "0-55 V" : "0-12 V",
            kind == Signals::Realistic ? "slow inputs with noise"
                                       : "worst case, noise over the whole scale",
            pan, exact, median(follow), median(columns));
        // The recorded steps alone should have painted 52 times. With the warm-ups and the repaint
        // after FollowLastMinutes() there were 57 calls of repaint(), so a lower count than 52
        // means that some steps were timed without any drawing.
        if (paints.count < paintedBefore + 30 + 10 + 12)
            std::printf("  (the chart painted only %d times: the figures are not its drawing)\n",
                        paints.count - paintedBefore);
        std::fflush(stdout);
    }
}

// --- Child processes: memory and CPU -----------------------------------------------------------

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // From a line such as "VmRSS:    51200 kB" the name is cut off, the blanks trimmed and the
    // first word read: 51200. The name must come with its colon. A field that is not found gives
    // 0, as does a file that cannot be opened.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Handles events for the given time instead of sleeping, so timers, paints and the serial port
// keep working meanwhile.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int childMemory(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::Application::SetTitle(QStringLiteral("bench"));
    quadmeter::TForm1 form;
    form.show();
    runEventLoopFor(200);
    // Read before the trend window exists: this is the figure for quadmeter alone.
    const long before = statusKb("VmRSS:");
    trend::TTrendWindow trend(trend::FourInputCurves());
    trend.show();
    fillDay(QDateTime::currentMSecsSinceEpoch(), Signals::Realistic,
            [&](const core::RecordEntry &e) { trend.Add(e); });
    // Both views, the whole day and the last minutes, get time to be drawn before memory is read,
    // so that what their drawing allocates is counted.
    trend.Chart()->ShowWholeSession();
    runEventLoopFor(600);
    trend.Chart()->FollowLastMinutes();
    runEventLoopFor(600);
    // benchMemory reads these four numbers in this order: resident before, resident now and peak,
    // in kB, then the session's size in bytes. Nothing else may go to standard output in this
    // mode.
    std::printf("%ld %ld %ld %zu\n", before, statusKb("VmRSS:"), statusKb("VmHWM:"),
                trend.Session().MemoryBytes());
    return 0;
}

// CPU time of all the process's threads from the scheduler's account.
double cpuSeconds()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // The first number in a thread's schedstat is its time on a CPU in nanoseconds. Only living
    // threads are listed, so the difference of two calls fits threads that last from one to the
    // other.
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

// One measured run in a process of its own. It prints CPU seconds, exchanges and wall seconds for
// benchCpu; when it gives up early it prints nothing, and benchCpu leaves that run out.
int childCpu(int argc, char **argv, const std::string &mode, int seconds)
{
    QApplication app(argc, argv);
    platform::Application::SetTitle(QStringLiteral("bench"));
    // Messages go to standard error, because standard output carries the result that the parent
    // parses, and nobody is there to close a box.
    platform::Application::SetPresenter(
        [](const QString &text, const QString &, platform::BoxIcon) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("board.out"));
    QProcess launcher;
    launcher.setProgram(QStringLiteral(BOARDSIM_PATH));
    launcher.setStandardOutputFile(out);
    launcher.setStandardInputFile(QProcess::nullDevice());
    qint64 boardPid = 0;
    // A detached process does not end with its QProcess object, so its pid is kept to stop it with
    // SIGTERM after the measurement.
    if (!launcher.startDetached(&boardPid))
        return 1;
    QByteArray device;
    // The board's first line of output names its device. The file is read again every 10 ms until
    // that line is there, for about two seconds at most.
    for (int i = 0; i < 200 && device.isEmpty(); ++i) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly))
            device = file.readLine().trimmed();
        if (device.isEmpty())
            QThread::msleep(10);
    }
    if (device.isEmpty())
        return 1;
    qputenv("METER_PORTS", device);

    quadmeter::TForm1 form;
    form.show();
    // "none": a form that never builds anything of the trend, the measure of what "closed" costs.
    if (mode == "none")
        QObject::disconnect(&form, &platform::TMeterForm::ReadingTaken, form.Readings,
                            &platform::WindowReadings::Take);
    std::unique_ptr<trend::TTrendWindow> trend;
    if (mode != "closed" && mode != "none") {
        // The variable has the name of the namespace, yet trend:: still finds the namespace,
        // because a name before :: is looked up among namespaces and types only.
        trend = std::make_unique<trend::TTrendWindow>(trend::FourInputCurves());
        if (mode == "open-day")
            fillDay(QDateTime::currentMSecsSinceEpoch(), Signals::Realistic,
                    [&](const core::RecordEntry &e) { trend->Add(e); });
        trend->show();
    }
    // Each completed exchange, as the window base's reading event will hand it on.
    long long completed = 0;
    // Qt gives the offset in seconds and the entry wants minutes: -10800 becomes -180.
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    // Keeps a copy of the handler in place so that the new one can call it; without that call the
    // form would no longer process what it receives.
    auto inner = form.PuertoCom->OnRxChar;
    form.PuertoCom->OnRxChar = [&, inner](int count) {
        auto &x = form.Exchange();
        // State and channel are noted before the inner handler runs, since it may change both. An
        // exchange counts as complete when RxState was not 0 before the call and is 0 after it,
        // and the reading then belongs to the channel noted here.
        const auto state = x.RxState;
        const auto channel = x.Channel;
        inner(count);
        if (state != 0 && x.RxState == 0) {
            ++completed;
            if (trend) {
                core::RecordEntry e;
                e.utcMilliseconds = QDateTime::currentMSecsSinceEpoch();
                e.utcOffsetMinutes = offset;
                e.input = channel;
                e.reading = core::ReadingOf(x.HighByte, x.LowByte);
                trend->Add(e);
            }
        }
    };
    form.Puerto->setCurrentIndex(0);
    // Qt's combo boxes emit activated only for a choice made by the user, not for
    // setCurrentIndex(), so the signal is sent by hand.
    emit form.Puerto->activated(0);
    form.Boton1->click();
    // The first second goes by unmeasured: the CPU time and the exchange count are both read after
    // it, so opening the port and the first paints stay out of the figures.
    runEventLoopFor(1000);
    const double cpu0 = cpuSeconds();
    const long long completed0 = completed;
    QElapsedTimer wall;
    wall.start();
    runEventLoopFor(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const long long exchanges = completed - completed0;
    std::printf("%.6f %lld %.3f\n", cpu, exchanges, double(wall.nsecsElapsed()) / 1e9);
    form.Boton1->click();
    ::kill(pid_t(boardPid), SIGTERM);
    return 0;
}

void benchMemory(const char *self)
{
    long before = 0, rss = 0, peak = 0;
    std::size_t store = 0;
    // All four numbers must be read. A child that failed leaves empty or partial output, which
    // gives another count and ends here.
    if (std::sscanf(RunChild(self, {"--memory"}).out.c_str(), "%ld %ld %ld %zu", &before, &rss,
                    &peak, &store) != 4) {
        std::printf("memory measurement failed\n");
        return;
    }
    // The first three come in kB and are divided by 1024, the store in bytes and is divided by 1
    // << 20: 51200 kB prints as 50.0 MB.
    std::printf("memory, quadmeter's window and the trend window with a 24-hour four-input "
                "session (offscreen): resident %.1f MB, peak %.1f MB (target < 60 MB); quadmeter "
                "alone %.1f MB; the session's readings %.1f MB\n",
                rss / 1024.0, peak / 1024.0, before / 1024.0, double(store) / (1 << 20));
}

void benchCpu(const char *self, int seconds, int rounds)
{
    std::printf("quadmeter's CPU per exchange with the simulated board, %d s runs, median of %d:\n",
                seconds, rounds);
    // Shows the heading before the long wait: with 10 s runs, four modes and five rounds take over
    // three and a half minutes.
    std::fflush(stdout);
    // The modes in turn, so that whatever else the machine does weighs on each alike.
    const std::vector<std::string> modes{"none", "closed", "open", "open-day"};
    std::vector<std::vector<double>> perExchange(modes.size());
    std::vector<long long> total(modes.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t m = 0; m < modes.size(); ++m) {
            double cpu = 0, wall = 0;
            long long exchanges = 0;
            // A run counts only if all three numbers were read and at least one exchange was
            // completed, which also keeps the division from being by zero. The median may
            // therefore rest on fewer runs than `rounds`.
            if (std::sscanf(
                    RunChild(self, {"--cpu", modes[m], std::to_string(seconds)}).out.c_str(),
                    "%lf %lld %lf", &cpu, &exchanges, &wall) == 3 &&
                exchanges > 0) {
                // Seconds to microseconds for each exchange: 0.5 s over 1000 exchanges is 500 us.
                perExchange[m].push_back(cpu * 1e6 / double(exchanges));
                total[m] += exchanges;
            }
        }
    // Both serve as divisors in the ratios below, so nothing can be reported without them; an open
    // mode without results is merely left out.
    if (perExchange[0].empty() || perExchange[1].empty()) {
        std::printf("  measurement failed\n");
        return;
    }
    const double none = median(perExchange[0]);
    const double closed = median(perExchange[1]);
    std::printf("  no trend at all (the form never builds one): %.1f us per exchange (%lld "
                "exchanges)\n",
                none, total[0]);
    std::printf("  trend closed: %.1f us per exchange (%lld exchanges), %.2f times none\n", closed,
                total[1], closed / none);
    for (std::size_t m = 2; m < modes.size(); ++m) {
        if (perExchange[m].empty())
            continue;
        const double us = median(perExchange[m]);
        std::printf("  trend open%s: %.1f us per exchange (%lld exchanges), %.2f times closed "
                    "(target <= 1.5)\n",
                    m == 3 ? " holding a 24-hour session, following live" : ", live", us, total[m],
                    us / closed);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before any QApplication exists, as that is when Qt picks its platform. The
    // children inherit it, and a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // "--memory" here and "--cpu" below are the arguments RunChild passes. Each child makes its
    // own QApplication, of which a process may have only one at a time, so both return before the
    // one for the full run.
    if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0)
        return childMemory(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--exchanges") == 0) {
        benchCpu(argv[0], argc >= 3 ? std::max(2, std::atoi(argv[2])) : 10, 5);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--pointer") == 0) {
        QApplication app(argc, argv);
        benchPointerSteps();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--redraw") == 0) {
        QApplication app(argc, argv);
        benchRedraw();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--live") == 0) {
        QApplication app(argc, argv);
        benchLiveRefresh(false);
        benchLiveRefresh(true);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--cpu") == 0)
        return childCpu(argc, argv, argv[2], std::atoi(argv[3]));
    // Reached by a full run, with the seconds of each CPU run as an optional argument. atoi gives
    // 0 for anything that is not a number, so an unknown option ends up as the minimum of 2 s.
    const int seconds = argc >= 2 ? std::max(2, std::atoi(argv[1])) : 10;
    {
        // The block ends this QApplication before the children are started, so the parent has no
        // Qt windows or timers of its own at work while they are measured.
        QApplication app(argc, argv);
        benchAppend();
        std::fflush(stdout);
        benchRedraw();
        benchPointerSteps();
        benchLiveRefresh(false);
        benchLiveRefresh(true);
        std::fflush(stdout);
    }
    // execv does not search PATH, so the children start only if argv[0] is a path that leads to
    // this program from the current directory.
    benchMemory(argv[0]);
    benchCpu(argv[0], seconds, 5);
    return 0;
}
