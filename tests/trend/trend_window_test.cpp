/*
 * Drives a live trend window the way a user would, with readings added one by one and then keys,
 * mouse, wheel and Tab, and checks the view's ranges, the pixels, the texts and the saved files.
 * Added readings reach the chart later, so the tests add first, then wait for the chart's refresh
 * signal, and only then look at it. Pictures are checked by comparing what the widget shows with a
 * fresh painting of the same content. Expected texts are in Spanish and expected volts are those
 * of the rounded raw reading, not of the voltage asked for. Tests that check clock times set the
 * time zone before they build a window.
 */
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "tests/trend/known_session_checks.h"
#include "tests/trend/svg_paths.h"

#include "trend/trend_chart.h"
#include "trend/trend_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <vector>

namespace
{

using namespace trendtest;
using trend::ChartView;
using trend::TTrendWindow;

// Gives each test its own shown, empty four-input window. Members are built in declaration order
// and before the constructor's body, so zone_ must stay above window_: TZ is then already set when
// the window is made, and tzset() makes the C library take it up before a test adds readings.
class TrendWindow : public testing::Test
{
  protected:
    // The known session is recorded at -03:00: the user reads it in that zone.
    TrendWindow() { tzset(); }
    void SetUp() override { window_.show(); }

    trend::TTrendChart &chart() { return *window_.Chart(); }

    // Waits until the chart has caught up with what was added.
    bool refreshed()
    {
        // Listening starts here, so a refresh emitted before the call does not count. Call it
        // after adding readings, and once for each batch.
        bool done = false;
        const auto c =
            QObject::connect(&chart(), &trend::TTrendChart::Refreshed, [&done] { done = true; });
        const bool ok = WaitUntil([&] { return done; });
        // The lambda holds a reference to the local done, and the chart outlives this call: left
        // connected, the next refresh would write to a dead variable.
        QObject::disconnect(c);
        return ok;
    }
    void addKnownSession()
    {
        ForEachSessionReading([this](const core::RecordEntry &e) { window_.Add(e); });
    }
    QCheckBox *legend(const QString &name)
    {
        // The colon is part of the match, as the legend's text goes on with the latest value ("A2:
        // 4.995 V"). Gives null if no check box fits, which is what the single-curve window would
        // give.
        for (QCheckBox *box : window_.findChildren<QCheckBox *>())
            if (box->text().startsWith(name + QLatin1Char(':')))
                return box;
        return nullptr;
    }
    QPushButton *button(const QString &text)
    {
        // The ampersand that marks a keyboard shortcut is taken out before comparing. text()
        // returns a copy, so the button itself keeps its mnemonic.
        for (QPushButton *b : window_.findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == text)
                return b;
        return nullptr;
    }
    // The chart as on screen, without the focus frame and the pointer's mark.
    QImage screen()
    {
        // Both steps take effect before the grab, as sendEvent delivers at once. The conversion to
        // RGB32 gives the format drawnAnew() uses, so that the two images can be compared with ==.
        chart().clearFocus();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&chart(), &leave);
        return chart().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The picture of what the chart shows now, drawn anew.
    QImage drawnAnew()
    {
        // Paints straight into an image of the chart's size, past the widget and whatever picture
        // it keeps. It takes the chart's present view, so call it right after screen(), with no
        // events or readings in between.
        QImage image(chart().size(), QImage::Format_RGB32);
        QPainter p(&image);
        chart().Painter().Paint(p, chart().size(), chart().Content({}, false));
        return image;
    }
    void addNoisySeconds(std::int64_t from, std::int64_t to, std::mt19937 &random)
    {
        // The end is left out, so calls for adjoining seconds meet without overlapping. One second
        // gives 20 readings, five for each input, since t / 50 grows by one at each step wherever
        // the start falls.
        for (std::int64_t t = from; t < to; t += 50)
            window_.Add(Entry(t, int((t / 50) % 4), std::uint16_t(random() % 1024)));
    }
    QPoint plotPoint(double fx, double fy)
    {
        // Fractions run from the plot's top left corner, so fy grows downwards, against the volts.
        // 1.0 gives the first pixel past the plot's width or height.
        const trend::PlotArea a = chart().Plot();
        return {a.left + int(fx * a.width), a.top + int(fy * a.height)};
    }

    EnvScope zone_{"TZ", "America/Argentina/Buenos_Aires"};
    TTrendWindow window_{trend::FourInputCurves()};
};

// An empty suffix must take the " - " away too, not just the text after it.
TEST_F(TrendWindow, TitleNamesWhatItShows)
{
    EXPECT_EQ(window_.windowTitle().toStdString(), "Tendencia: A0, A1, A2, A3");
    window_.SetTitleSuffix(QStringLiteral("lecturas-20260301-100000.csv"));
    EXPECT_EQ(window_.windowTitle().toStdString(),
              "Tendencia: A0, A1, A2, A3 - lecturas-20260301-100000.csv");
    window_.SetTitleSuffix({});
    EXPECT_EQ(window_.windowTitle().toStdString(), "Tendencia: A0, A1, A2, A3");
    EXPECT_TRUE(window_.isWindow());
    EXPECT_EQ(TTrendWindow(trend::SingleInputCurves()).windowTitle().toStdString(),
              "Tendencia: Voltios");
}

TEST_F(TrendWindow, KnownSessionIsDrawnWhereItsReadingsPutIt)
{
    addKnownSession();
    ASSERT_TRUE(refreshed());
    // The key 0 shows the whole session. Its range ends exactly at minute 10 because the session's
    // loop includes its end: 600000 / 50 % 4 is 0, so A0 has a reading there.
    QTest::keyClick(&chart(), Qt::Key_0);
    ASSERT_EQ(chart().View().CurrentMode(), ChartView::Mode::WholeSession);
    ASSERT_EQ(chart().View().Time(), (trend::TimeRange{SessionStart, SessionStart + 10 * Minute}));
    const QImage image = chart().grab().toImage();
    const trend::PlotArea a = chart().Plot();
    // The drawing checks look at separate stretches of columns, so a plot too narrow would make
    // them meaningless; stop here instead.
    ASSERT_GT(a.width, 400);
    ExpectKnownSession(image, a);

    // A curve hidden from the keyboard through its legend entry is gone from the picture.
    QCheckBox *a1 = legend(QStringLiteral("A1"));
    ASSERT_TRUE(a1);
    // Space toggles the focused check box, so the test covers the path from the keyboard through
    // the legend to the chart. A0 is looked for afterwards to show that only A1 went, not the
    // whole drawing.
    QTest::keyClick(a1, Qt::Key_Space);
    EXPECT_FALSE(chart().CurveVisible(1));
    const QImage hidden = chart().grab().toImage();
    EXPECT_FALSE(ColourInColumns(hidden, a, a.left, a.left + a.width - 1, trend::InputColour(1)));
    EXPECT_TRUE(ColourInColumns(hidden, a, a.left, a.left + a.width - 1, trend::InputColour(0)));
}

TEST_F(TrendWindow, LatestValueOfEachCurveForAssistiveTechnologyAndTheLegend)
{
    QAccessibleInterface *chartAccess = QAccessible::queryAccessibleInterface(&chart());
    ASSERT_TRUE(chartAccess);
    EXPECT_EQ(chartAccess->role(), QAccessible::Chart);
    EXPECT_EQ(chartAccess->text(QAccessible::Name), QStringLiteral("Tendencia"));
    // A curve without readings is still named, with words in place of a value.
    EXPECT_EQ(chartAccess->text(QAccessible::Value),
              QStringLiteral("A0: sin lecturas; A1: sin lecturas; A2: sin lecturas; "
                             "A3: sin lecturas"));
    addKnownSession();
    ASSERT_TRUE(refreshed());
    // The values are what the ten-bit reading can express. 8 V becomes 8 * 1024 / 55 + 0.5 =
    // 149.4, cut to 149, which reads back as 149 * 55 / 1024 = 8.003 V. A1's last reading comes
    // 150 ms before the end of its ramp, at 9.9975 V: raw 186, or 9.990 V.
    const QString latest = QStringLiteral("A0: 8.003 V; A1: 9.990 V; A2: 4.995 V; A3: 1.021 V");
    EXPECT_EQ(chartAccess->text(QAccessible::Value), latest);
    EXPECT_TRUE(chartAccess->text(QAccessible::Description).contains(latest));
    ASSERT_TRUE(legend(QStringLiteral("A2")));
    EXPECT_EQ(legend(QStringLiteral("A2"))->text(), QStringLiteral("A2: 4.995 V"));
}

TEST(TrendWindowSingle, UnimetersOneCurveNeedsNoLegend)
{
    TTrendWindow window(trend::SingleInputCurves());
    EXPECT_TRUE(window.findChildren<QCheckBox *>().isEmpty());
    // The single curve takes readings that carry no input number. One that names input 2 is left
    // out of the session altogether, so the size stays at 1 and the latest value is still raw 186,
    // 9.990 V.
    window.Add(Entry(SessionStart, core::NoInput, 186));
    window.Add(Entry(SessionStart + 100, 2, 10)); // not this window's
    EXPECT_EQ(window.Session().Size(), 1u);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(window.Chart());
    ASSERT_TRUE(access);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("Voltios: 9.990 V"));
}

TEST_F(TrendWindow, FollowsTheLastTwoMinutesAndGrowsToTheScale)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Five minutes in steps of 200 ms end exactly on now, as 300000 is a multiple of 200. The
    // followed range can therefore be compared exactly: it ends at the newest reading and starts
    // 120000 ms before it.
    for (std::int64_t t = now - 300'000; t <= now; t += 200)
        window_.Add(Entry(t, 0, RawFor(3.0)));
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(chart().View().CurrentMode(), ChartView::Mode::LastMinutes);
    EXPECT_EQ(chart().View().Time(), (trend::TimeRange{now - 120'000, now}));
    EXPECT_EQ(chart().View().Volts(), (trend::VoltsRange{0.0, 12.0}));
    EXPECT_TRUE(button(QStringLiteral("Seguir 2 minutos"))->isChecked());

    // One reading above 12 V, on another input, is enough to take the shared scale to 55 V, and
    // the range moves on by the 200 ms the reading is newer.
    window_.Add(Entry(now + 200, 1, RawFor(30.0)));
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(chart().View().Time().to, now + 200);
    EXPECT_EQ(chart().View().Volts(), (trend::VoltsRange{0.0, 55.0}));
}

TEST_F(TrendWindow, ZoomAndPanStopFollowingAndTheKeysBringItBack)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // The voltage is a sawtooth between 3 V and just under 8 V, so the scale stays at 0 to 12 V
    // and the volts expected below can be worked out from 12.
    for (std::int64_t t = now - 600'000; t <= now; t += 200)
        window_.Add(Entry(t, 0, RawFor(3.0 + double(t % 5000) / 1000.0)));
    ASSERT_TRUE(refreshed());

    // An angle of 120 is one notch of the wheel. It divides the span by 1.25, from 120000 to 96000
    // ms, give or take the rounding to whole milliseconds.
    QWheelEvent wheel(plotPoint(1.0, 0.5), chart().mapToGlobal(plotPoint(1.0, 0.5)), {}, {0, 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart(), &wheel);
    EXPECT_FALSE(chart().View().Following());
    EXPECT_NEAR(double(chart().View().Time().Span()), 120'000 / 1.25, 2.0);
    EXPECT_FALSE(button(QStringLiteral("Seguir 2 minutos"))->isChecked());

    // A new reading leaves the zoomed view where it is.
    const trend::TimeRange zoomed = chart().View().Time();
    window_.Add(Entry(now + 200, 0, RawFor(3.0)));
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(chart().View().Time(), zoomed);

    // Dragging to the right shows earlier readings.
    const trend::PlotArea a = chart().Plot();
    QTest::mousePress(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5));
    QTest::mouseMove(&chart(), plotPoint(0.5, 0.5) + QPoint(a.width / 4, 0));
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5) + QPoint(a.width / 4, 0));
    // A quarter of the width is a quarter of the span, so the start goes back about 24000 ms. Two
    // columns' worth of time are allowed for the division to whole pixels; the span itself must
    // not change at all.
    EXPECT_NEAR(double(chart().View().Time().from - zoomed.from), -zoomed.Span() / 4.0,
                zoomed.Span() / double(a.width) * 2);
    EXPECT_EQ(chart().View().Time().Span(), zoomed.Span());

    // A box drawn with Shift zooms to it on both axes.
    const trend::TimeRange before = chart().View().Time();
    QTest::mousePress(&chart(), Qt::LeftButton, Qt::ShiftModifier, plotPoint(0.25, 0.25));
    QTest::mouseMove(&chart(), plotPoint(0.5, 0.75));
    QTest::mouseRelease(&chart(), Qt::LeftButton, Qt::ShiftModifier, plotPoint(0.5, 0.75));
    // The box is a quarter of the width and half of the height: about 24000 of the 96000 ms, and 6
    // of the 12 V. That the volts are still 12 high here also shows that the wheel and the drag
    // left that axis alone.
    EXPECT_NEAR(double(chart().View().Time().Span()), before.Span() / 4.0, before.Span() / 100.0);
    EXPECT_NEAR(chart().View().Volts().Span(), 12.0 / 2, 0.2)
        << "from a quarter to three quarters of the height";

    // The key 0 undoes the zoom on both axes, so the volts must be back at 0 to 12 as well as the
    // time at the whole session.
    QTest::keyClick(&chart(), Qt::Key_0);
    EXPECT_EQ(chart().View().CurrentMode(), ChartView::Mode::WholeSession);
    EXPECT_EQ(chart().View().Volts(), (trend::VoltsRange{0.0, 12.0}));
    EXPECT_TRUE(button(QStringLiteral("Toda la sesión"))->isChecked());
    QTest::keyClick(&chart(), Qt::Key_Plus);
    EXPECT_FALSE(chart().View().Following());
    QTest::keyClick(&chart(), Qt::Key_End);
    EXPECT_EQ(chart().View().CurrentMode(), ChartView::Mode::LastMinutes);
    // End returns to following, and the range ends at now + 200, the reading that came in while
    // the view was zoomed.
    EXPECT_EQ(chart().View().Time(), (trend::TimeRange{now + 200 - 120'000, now + 200}));
}

// The view before each zoom, pan or jump comes back with Backspace or the mouse's back button,
// a whole drag and a turn of the wheel being one step each.
TEST_F(TrendWindow, BackspaceAndTheBackButtonReturnToThePreviousViews)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (std::int64_t t = now - 600'000; t <= now; t += 200)
        window_.Add(Entry(t, 0, RawFor(3.0 + double(t % 5000) / 1000.0)));
    ASSERT_TRUE(refreshed());
    // The mode is compared along with the ranges, since a view that follows and one that stands
    // still can cover the same stretch.
    struct Seen {
        trend::TimeRange time;
        trend::VoltsRange volts;
        ChartView::Mode mode;
        bool operator==(const Seen &) const = default;
    };
    const auto seen = [&] {
        return Seen{chart().View().Time(), chart().View().Volts(), chart().View().CurrentMode()};
    };
    // Holds the view after each step, oldest first: following, wheel, drag, box, plus key. The
    // last jump, with the key 0, is not kept, so the first step back has to give the last entry.
    std::vector<Seen> views{seen()}; // following the last two minutes

    QWheelEvent wheel(plotPoint(0.5, 0.5), chart().mapToGlobal(plotPoint(0.5, 0.5)), {}, {0, 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart(), &wheel);
    // Lets the wheel's movement come to rest first, so that the view kept here is the settled one
    // and the drag begins as a step of its own.
    ASSERT_TRUE(WaitUntil([&] { return !chart().Moving(); }));
    views.push_back(seen());

    const trend::PlotArea a = chart().Plot();
    QTest::mousePress(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5));
    // Four moves add up to the quarter of the width where the button is let go. Only one view is
    // kept for them, so the way back fails if each move counts as a step.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(&chart(), plotPoint(0.5, 0.5) + QPoint(step * a.width / 16, 0));
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5) + QPoint(a.width / 4, 0));
    views.push_back(seen());

    QTest::mousePress(&chart(), Qt::LeftButton, Qt::ShiftModifier, plotPoint(0.25, 0.25));
    QTest::mouseMove(&chart(), plotPoint(0.5, 0.75));
    QTest::mouseRelease(&chart(), Qt::LeftButton, Qt::ShiftModifier, plotPoint(0.5, 0.75));
    views.push_back(seen());

    QTest::keyClick(&chart(), Qt::Key_Plus);
    views.push_back(seen());
    QTest::keyClick(&chart(), Qt::Key_0);
    // If two neighbouring views were equal, a step back that did nothing would pass unnoticed.
    for (std::size_t i = 1; i < views.size(); ++i)
        ASSERT_FALSE(views[i] == views[i - 1]) << "step " << i << " changed nothing";

    // Back through them all, from the keyboard and with the mouse in turn.
    for (std::size_t i = views.size(); i-- > 0;) {
        // The index runs from 4 down to 0 and the test on i > 0 comes before the decrement, so the
        // unsigned value never goes below zero inside the loop. Views 3 and 1 come back by
        // Backspace, views 4, 2 and 0 by the mouse's back button.
        if (i % 2)
            QTest::keyClick(&chart(), Qt::Key_Backspace);
        else
            QTest::mouseClick(&chart(), Qt::BackButton, {}, plotPoint(0.5, 0.5));
        EXPECT_TRUE(seen() == views[i]) << "back to view " << i;
    }
    EXPECT_TRUE(button(QStringLiteral("Seguir 2 minutos"))->isChecked());
    // With the history used up, one more step must leave the first view as it is.
    QTest::keyClick(&chart(), Qt::Key_Backspace);
    EXPECT_TRUE(seen() == views[0]) << "nothing before the first view";
}

// While the pointer drags, the kept picture moves along with it; once the pointer rests the
// chart is the exact picture of the new view.
TEST_F(TrendWindow, ADragMovesTheKeptPictureThenDrawsTheExactOneAtRest)
{
    // The fixed seed makes the voltages the same on each run; only the times depend on the clock.
    // Noise makes columns differ from one another, so a picture moved by the wrong amount is
    // unlikely to match.
    std::mt19937 random(5);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    addNoisySeconds(now - 600'000, now, random);
    ASSERT_TRUE(refreshed());
    chart().ShowWholeSession();
    const QImage before = screen();
    const trend::PlotArea a = chart().Plot();

    const int moved = a.width / 5;
    QTest::mousePress(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5));
    QTest::mouseMove(&chart(), plotPoint(0.5, 0.5) + QPoint(moved, 0));
    ASSERT_TRUE(chart().Moving());
    // Taken with no wait after the move: once events run and the pointer counts as resting, the
    // exact picture takes the place of the moved one.
    const QImage during = screen();
    // The plot's columns are the kept ones moved (to the pixel, give or take the rounding of
    // the time to milliseconds), not a new drawing.
    const auto sameColumn = [&](const QImage &x, int cx, const QImage &y, int cy) {
        // Only the plot's rows are compared, as the labels and frame around it do not move with
        // the curves.
        for (int row = a.top; row < a.top + a.height; ++row)
            if (x.pixel(cx, row) != y.pixel(cy, row))
                return false;
        return true;
    };
    // Samples every seventh column, keeping 10 pixels away from the strip the drag uncovered and
    // from the right edge. In a plot 700 wide, moved is 140 and 78 columns are looked at; at least
    // (700 - 140 - 20) / 7 - 1 = 76 must match, each with a kept column at the expected place or
    // one beside it.
    int matching = 0;
    for (int column = a.left + moved + 10; column < a.left + a.width - 10; column += 7)
        matching += sameColumn(during, column, before, column - moved) ||
                    sameColumn(during, column, before, column - moved - 1) ||
                    sameColumn(during, column, before, column - moved + 1);
    EXPECT_GE(matching, (a.width - moved - 20) / 7 - 1);

    ASSERT_TRUE(WaitUntil([&] { return !chart().Moving(); })) << "the pointer rests";
    QImage rested = screen();
    EXPECT_TRUE(rested == drawnAnew()) << "at rest, the exact picture";

    // Let go after more moving: the exact picture at once.
    QTest::mouseMove(&chart(), plotPoint(0.5, 0.5) + QPoint(2 * moved, 0));
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, plotPoint(0.5, 0.5) + QPoint(2 * moved, 0));
    // Checked without waiting: letting go ends the movement at once, where a resting pointer needs
    // time to pass.
    EXPECT_FALSE(chart().Moving());
    rested = screen();
    EXPECT_TRUE(rested == drawnAnew()) << "let go, the exact picture";
}

// Following the last two minutes, each second moves the kept picture by whole columns and draws
// only the columns it lacks: the same picture, pixel for pixel, as drawing it all anew.
TEST_F(TrendWindow, FollowingDrawsOnlyTheNewColumnsAndGivesTheWholePicture)
{
    std::mt19937 random(9);
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Three minutes fill the two-minute view from edge to edge, so the steps below need new
    // columns only at its right end.
    addNoisySeconds(now - 180'000, now, random);
    // Raw 1000 is about 53.7 V. Fixing the scale first matters: a change of scale during the steps
    // would call for a whole new drawing and spoil the column count.
    window_.Add(Entry(now, 0, 1000)); // past the dial: the scale is 55 V from here on
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(screen() == drawnAnew());
    const int width = chart().Plot().width;
    for (int second = 0; second < 4; ++second) {
        addNoisySeconds(now, now + 1000, random);
        now += 1000;
        ASSERT_TRUE(refreshed());
        const QImage shown = screen();
        // One second is 1/120 of the view, about 6 columns of a plot 720 wide, and the limit there
        // is 72. It leaves room for some redrawing at the seam, yet a full redraw fails.
        EXPECT_LT(chart().ColumnsDrawnLast(), width / 10) << "second " << second;
        EXPECT_TRUE(shown == drawnAnew()) << "second " << second;
    }
    // A pause longer than the gap, then readings again: the line breaks, still the same picture.
    addNoisySeconds(now + 20'000, now + 21'000, random);
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(screen() == drawnAnew()) << "after a pause";
}

TEST_F(TrendWindow, CursorReadoutGivesTheNearestReading)
{
    addKnownSession();
    ASSERT_TRUE(refreshed());
    chart().ShowWholeSession();
    const trend::PlotArea a = chart().Plot();
    const trend::TimeRange range{SessionStart, SessionStart + 10 * Minute};
    // At minute 8 A0 and A1 are near 8 V and A2 is at 5 V, so pointing at the height of 1.021 V
    // leaves A3 as the nearest. The height uses the rounded reading, because that is where the
    // curve is drawn.
    const QPoint at(a.left + trend::ColumnOf(range, a.width, SessionStart + 8 * Minute),
                    int(trend::YOfVolts(a, {0, 12}, trend::VoltsOfRaw(RawFor(1.0)))));
    QTest::mouseMove(&chart(), at);
    // The text is compared only up to "10:0": one column covers several readings, so the nearest
    // may lie just before or just after 10:08.
    EXPECT_TRUE(chart().Readout().startsWith(QStringLiteral("A3: 1.021 V a las 10:0")))
        << chart().Readout().toStdString();
    QLabel *shown = nullptr;
    for (QLabel *l : window_.findChildren<QLabel *>())
        if (l->text() == chart().Readout())
            shown = l;
    EXPECT_TRUE(shown) << "the readout is shown in the window";
}

// Madrid's clocks go from 02:00 to 03:00 at 2026-03-29T01:00Z and from 03:00 back to 02:00 at
// 2026-10-25T01:00Z.
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t SpringForward = 1'774'746'000'000;
constexpr std::int64_t FallBack = 1'792'890'000'000;

// A reading every ten minutes from two hours before a change of summer time to three after, each
// with the offset Madrid's clock had (as the meter records it). Pointing at a reading on the
// hour gives the time the axis's label there gives: the clock's, the hour that never was
// skipped, the hour that comes twice given twice.
TEST(TrendWindowZone, ReadoutAndTimeAxisAgreeAcrossSummerTime)
{
    const EnvScope madrid("TZ", "Europe/Madrid");
    tzset();
    // The probes are clock times worked out from the offsets. In autumn the hour before the change
    // is 00:00Z + 120 min = 02:00 and the change itself is 01:00Z + 60 min = 02:00 again. In
    // spring 01:00 is followed by 03:00.
    const struct {
        const char *name;
        std::int64_t change;
        int before, after;                                         // offsets in minutes
        std::vector<std::pair<std::int64_t, const char *>> probes; // from the change
    } cases[] = {
        {"Spring", SpringForward, 60, 120, {{-Hour, "01:00"}, {0, "03:00"}, {2 * Hour, "05:00"}}},
        {"Autumn", FallBack, 120, 60, {{-Hour, "02:00"}, {0, "02:00"}, {Hour, "03:00"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTrendWindow window(trend::SingleInputCurves());
        window.resize(900, 560);
        window.show();
        for (std::int64_t t = c.change - 2 * Hour; t <= c.change + 3 * Hour; t += 10 * Minute) {
            core::RecordEntry e = Entry(t, core::NoInput, RawFor(3.0));
            // The reading at the very moment of the change already has the new offset, so the
            // probe at 0 expects the new clock.
            e.utcOffsetMinutes = t < c.change ? c.before : c.after;
            window.Add(e);
        }
        trend::TTrendChart &chart = *window.Chart();
        bool refreshed = false;
        // Does what the fixture's refreshed() does, as each case here builds a window of its own:
        // connect after adding, then wait.
        QObject::connect(&chart, &trend::TTrendChart::Refreshed, [&] { refreshed = true; });
        ASSERT_TRUE(WaitUntil([&] { return refreshed; }));
        chart.ShowWholeSession();
        // The range must run exactly from the first reading to the last, five hours, since the
        // probes' columns are computed from it.
        ASSERT_EQ(chart.View().Time(),
                  (trend::TimeRange{c.change - 2 * Hour, c.change + 3 * Hour}));
        const trend::PlotArea a = chart.Plot();
        const auto labels = chart.Painter().TimeLabels(chart.size(), chart.Content({}, false));
        for (const auto &[since, clock] : c.probes) {
            const double x = trend::XOfTime(a, chart.View().Time(), c.change + since);
            // Aims at the pixel nearest to the reading. With ten minutes between readings its
            // neighbours are far away, so the readout must name the very moment probed, to the
            // millisecond.
            QTest::mouseMove(&chart, QPoint(int(std::lround(x)),
                                            int(trend::YOfVolts(a, chart.View().Volts(), 3.0))));
            EXPECT_TRUE(chart.Readout().endsWith(QStringLiteral(" a las %1:00.000").arg(clock)))
                << chart.Readout().toStdString();
            const auto label =
                std::find_if(labels.begin(), labels.end(), [&](const trend::TimeLabel &l) {
                    // Labels are found by place, not by text, as 02:00 appears twice in autumn. A
                    // label stands at the middle of its pixel: for x = 212.3 it is looked for at
                    // 212.5.
                    return std::abs(l.x - (std::floor(x) + 0.5)) < 0.01;
                });
            // Stops the test before label is dereferenced if no label stands there.
            ASSERT_NE(label, labels.end()) << "a label at " << clock;
            EXPECT_EQ(label->text.toStdString(), clock);
        }
    }
}

TEST_F(TrendWindow, EveryControlIsReachedWithTab)
{
    window_.activateWindow();
    // Focus moves with Tab only in the active window, and activation may come some time after the
    // request.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &window_; }));
    QPushButton *first = button(QStringLiteral("Toda la sesión"));
    first->setFocus();
    QList<QWidget *> reached;
    // Goes round until Tab lands on a widget already seen. The limit of 12 ends the loop if that
    // does not happen.
    for (int i = 0; i < 12 && !reached.contains(QApplication::focusWidget()); ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QList<QWidget *> controls{&chart()};
    for (QPushButton *b : window_.findChildren<QPushButton *>())
        controls << b;
    for (QCheckBox *b : window_.findChildren<QCheckBox *>())
        controls << b;
    // Equal sizes together with each control being found below mean that the two lists hold the
    // same widgets: nothing is skipped and Tab stops nowhere else.
    EXPECT_EQ(reached.size(), controls.size());
    for (QWidget *w : controls)
        EXPECT_TRUE(reached.contains(w)) << w->metaObject()->className();
    // The round began at the first button, so the chart must be the last stop before it closes.
    EXPECT_EQ(reached.last(), &chart()) << "the chart comes after the controls above it";
}

TEST_F(TrendWindow, SavesTheSessionAsTheRecordItCameFrom)
{
    QTemporaryDir dir;
    addKnownSession();
    for (const auto format : {core::RecordFormat::Csv, core::RecordFormat::Jsonl}) {
        const bool csv = format == core::RecordFormat::Csv;
        const QString original =
            dir.filePath(csv ? QStringLiteral("original.csv") : QStringLiteral("original.jsonl"));
        // Writes the same readings straight through the record's own line format, as the file to
        // compare the window's output with, byte for byte.
        ASSERT_TRUE(WriteSessionRecord(original, format));
        const QString saved =
            dir.filePath(csv ? QStringLiteral("saved.csv") : QStringLiteral("saved.jsonl"));
        // Success is reported as an empty error, so the starting text has to be something else, or
        // the wait could not tell success from no answer yet.
        QString error = QStringLiteral("not yet");
        const auto c = QObject::connect(&window_, &TTrendWindow::DataSaved,
                                        [&](const QString &, const QString &e) { error = e; });
        window_.SaveData(saved);
        ASSERT_TRUE(WaitUntil([&] { return error != QStringLiteral("not yet"); }));
        // The lambda refers to this round's error, which is gone in the next round.
        QObject::disconnect(c);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QFile a(original), b(saved);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << (csv ? "CSV" : "JSON lines");
    }

    // Here a failure is expected, so the wait is for a text that is not empty. The directory does
    // not exist, and the window must report that through the same signal.
    QString error;
    const auto c = QObject::connect(&window_, &TTrendWindow::DataSaved,
                                    [&](const QString &, const QString &e) { error = e; });
    window_.SaveData(dir.filePath(QStringLiteral("missing/saved.csv")));
    ASSERT_TRUE(WaitUntil([&] { return !error.isEmpty(); }));
    QObject::disconnect(c);
}

TEST_F(TrendWindow, SavesTheChartAsPngOrSvg)
{
    QTemporaryDir dir;
    addKnownSession();
    ASSERT_TRUE(refreshed());
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    // SaveImage answers directly with an error text, empty when the file was written.
    EXPECT_EQ(window_.SaveImage(png), QString());
    EXPECT_EQ(QImage(png).size(), chart().size());
    // Titled with what it shows, whatever the window's title says besides.
    window_.SetTitleSuffix(QStringLiteral("grabando en r.csv"));
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    EXPECT_EQ(window_.SaveImage(svg), QString());
    // Each curve must be a single path in its own colour. Both sides write colours in lower case,
    // as name() gives them and PathsByStroke() turns them, so the lookup fits.
    const auto paths = PathsByStroke(svg);
    for (int input = 0; input < 4; ++input)
        EXPECT_EQ(paths.value(trend::InputColour(input).name()), 1) << "A" << input;
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<title>Tendencia: A0, A1, A2, A3</title>"));
    EXPECT_TRUE(text.contains(">Tendencia: A0, A1, A2, A3<")) << "the title above the chart";
    EXPECT_FALSE(text.contains("r.csv"));
    // A format the window does not offer and a directory that does not exist must both give an
    // error text.
    EXPECT_FALSE(window_.SaveImage(dir.filePath(QStringLiteral("chart.bmp"))).isEmpty());
    EXPECT_FALSE(window_.SaveImage(dir.filePath(QStringLiteral("missing/chart.png"))).isEmpty());
}

TEST_F(TrendWindow, SaysSoWhenALongSessionDropsItsOldestReadings)
{
    // A day and a bit of quadmeter.
    const std::int64_t readings = 26LL * 3600 * 20;
    for (std::int64_t i = 0; i < readings; ++i)
        window_.Add(Entry(SessionStart + i * 50, int(i % 4), std::uint16_t(i % 200)));
    ASSERT_TRUE(refreshed());
    const auto dropped = window_.Session().Dropped();
    ASSERT_GT(dropped, 0u);
    bool said = false;
    // The count is shown with separators between thousands, so comma, point and no-break space are
    // removed from a copy of the text before the plain digits are looked for.
    for (QLabel *l : window_.findChildren<QLabel *>())
        said = said || (l->text().contains(QStringLiteral("descartaron")) &&
                        l->text()
                            .remove(QLatin1Char(','))
                            .remove(QLatin1Char('.'))
                            .remove(QChar(0xA0))
                            .contains(QString::number(dropped)));
    EXPECT_TRUE(said) << "the window says how many readings went";
}

TEST_F(TrendWindow, CountsTheReadingsDroppedInWords)
{
    // One window goes through the cases in turn, so each count must replace the sentence of the
    // one before. Comparing the whole list also catches a sentence shown twice, and the singular
    // form searched for is contained in the plural.
    const struct {
        std::uint64_t count;
        QString said; // empty: nothing said at all
    } cases[] = {
        {0, {}},
        {1, QStringLiteral("1 lectura descartada (respuesta fuera de turno)")},
        {2, QStringLiteral("2 lecturas descartadas (respuesta fuera de turno)")},
    };
    for (const auto &c : cases) {
        window_.SetReadingsDropped(c.count);
        QStringList said;
        for (const QLabel *l : window_.findChildren<QLabel *>())
            if (l->text().contains(QStringLiteral("descartada")))
                said << l->text();
        EXPECT_EQ(said, c.said.isEmpty() ? QStringList() : QStringList{c.said}) << c.count;
    }
}

} // namespace
