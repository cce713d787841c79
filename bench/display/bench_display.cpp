// Prints the median cost of one needle update (SetPosition to a new value, synchronous repaint
// included) against a full redraw (dial rebuilt, needle composed, repainted), per gauge size.

#include "display/analog_gauge.h"
#include "display/dial_painter.h"
#include "display/liquid_indicator.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 2000;
constexpr int WarmUp = 50;

// Calls the step with a running index, untimed for the warm-up and then timed one call at a time.
// A median keeps a few calls interrupted by the system from moving the figure.
template <typename F> double MedianMicroseconds(F &&step)
{
    // The index starts at 0 again after this loop. An even WarmUp ends on an odd index (49), so
    // steps that alternate on i % 2 still get a changed value in their first timed call.
    for (int i = 0; i < WarmUp; ++i)
        step(i);
    std::vector<double> samples;
    samples.reserve(Rounds);
    for (int i = 0; i < Rounds; ++i) {
        const auto start = Clock::now();
        step(i);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Puts the value a full sort would place at index 1000 there, and leaves the rest unsorted.
    std::nth_element(samples.begin(), samples.begin() + Rounds / 2, samples.end());
    return samples[Rounds / 2];
}

display::GaugeSettings ProgramSettings(int angle, const QString &caption)
{
    display::GaugeSettings s;
    s.Angle = angle;
    s.Caption = caption;
    QFont font(QStringLiteral("MS Sans Serif"));
    // A size in pixels keeps the text the same on screens of different resolution.
    font.setPixelSize(11);
    font.setBold(true);
    s.Font = font;
    return s;
}

void BenchGauge(const char *name, QSize size, int angle)
{
    display::TA3nalogGauge gauge;
    gauge.SetSettings(ProgramSettings(angle, QStringLiteral("A0")));
    gauge.setFixedSize(size);
    gauge.show();
    // Painting before the window is exposed may be skipped, which would make the figures too low.
    if (!QTest::qWaitForWindowExposed(&gauge, 10000)) {
        std::printf("%s: window not exposed, skipped\n", name);
        return;
    }
    // Neighbouring values lie 55/1024, about 0.054, apart: i = 0 gives 0.001, i = 512 gives
    // 27.501, and i = 1024 starts over.
    const double update = MedianMicroseconds([&](int i) {
        // Readings that change every time, spread over the scale.
        gauge.SetPosition(float(i % 1024) * 55.0f / 1024.0f + 0.001f);
    });
    const display::GaugeSettings a = ProgramSettings(angle, QStringLiteral("A0"));
    const display::GaugeSettings b = ProgramSettings(angle, QStringLiteral("A1"));
    // The two settings differ in the caption alone, so each call brings a change at the same size
    // and angle. repaint() paints before it returns, which keeps the painting inside the timed
    // step.
    const double full = MedianMicroseconds([&](int i) {
        gauge.SetSettings(i % 2 ? a : b);
        gauge.repaint();
    });
    QPixmap target(size);
    // Paints into a pixmap, leaving out the needle and the window. The painter is made in the
    // step, so its set-up is timed too.
    const double dialOnly = MedianMicroseconds([&](int) {
        QPainter p(&target);
        display::PaintDial(p, size, a, gauge.palette());
    });
    std::printf("%-28s needle update %8.1f us   full redraw %8.1f us   (dial painting alone "
                "%8.1f us)   update/full = 1/%.1f\n",
                name, update, full, dialOnly, full / update);
}

void BenchIndicator()
{
    display::TIAeverLiquidIndicator lcd;
    lcd.setFixedSize(193, 97);
    lcd.show();
    // Without an exposed window the indicator's line is left out of the output.
    if (!QTest::qWaitForWindowExposed(&lcd, 10000))
        return;
    const QString texts[] = {QStringLiteral("5.37109375"), QStringLiteral("27.5")};
    const double paint = MedianMicroseconds([&](int i) {
        lcd.SetIndicatorstring(texts[i % 2]);
        lcd.repaint();
    });
    std::printf("%-28s new text and repaint %8.1f us\n", "indicator 193x97", paint);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform the
    // user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("display: medians of %d rounds, platform %s\n", Rounds,
                qPrintable(QGuiApplication::platformName()));
    BenchGauge("gauge 385x297 (unimeter)", {385, 297}, 90);
    BenchGauge("gauge 297x209 (quadmeter)", {297, 209}, 120);
    BenchGauge("gauge 305x225 (quadmeter)", {305, 225}, 120);
    BenchIndicator();
    return 0;
}
