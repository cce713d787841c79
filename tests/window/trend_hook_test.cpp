#include "trend/trend_window.h"
#include "window/trend_placement.h"
#include "tests/support/event_wait.h"
#include "tests/support/record_file.h"
#include "tests/window/window_menu_fixture.h"

#include <QApplication>
#include <QTest>

namespace
{

template <class Form> class TrendHook : public WindowMenuFixture<Form>
{
  protected:
    void SetUp() override
    {
        WindowMenuFixture<Form>::SetUp();
        QObject::connect(this->form.get(), &platform::TMeterForm::ReadingTaken, this->form.get(),
                         [this] { ++taken; });
    }
    trend::TTrendWindow *trendWindow() { return this->readings().Trend(); }
    bool takes(std::size_t more)
    {
        const std::size_t target = taken + more;
        return WaitUntil([&] { return taken >= target; });
    }

    std::size_t taken = 0;
};

TYPED_TEST_SUITE(TrendHook, MeterForms, MeterFormNames);

// Opened late, the trend holds every reading since the start; it stays the one trend window of
// the meter, and goes on taking readings while closed.
TYPED_TEST(TrendHook, ShowsTheWholeSessionWhenOpenedLate)
{
    this->connectBoard();
    ASSERT_TRUE(this->takes(4));
    this->menu().ShowTrend->trigger();
    trend::TTrendWindow *trend = this->trendWindow();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(trend->isWindow());
    EXPECT_TRUE(trend->windowTitle().startsWith(QLatin1String("Tendencia: ")))
        << trend->windowTitle().toStdString();
    EXPECT_EQ(trend->Session().Size(), this->taken);

    trend->close();
    ASSERT_TRUE(this->takes(3));
    EXPECT_EQ(trend->Session().Size(), this->taken);
    this->menu().ShowTrend->trigger();
    EXPECT_EQ(this->trendWindow(), trend);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_EQ(this->form->template findChildren<trend::TTrendWindow *>().size(), 1);
}

// While the meter records, the trend's title says where to; a stop or a failure takes it off.
TYPED_TEST(TrendHook, TitleSaysWhereTheReadingsAreRecorded)
{
    this->form->ShowTrend(); // as --trend does at start
    trend::TTrendWindow *trend = this->trendWindow();
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(trend->isVisible());
    const QString plain = trend->windowTitle();

    this->answerDialogWith(this->user.Folder(QStringLiteral("Labs")) + QStringLiteral("/run.csv"));
    this->menu().Record->trigger();
    EXPECT_EQ(trend->windowTitle(), plain + QStringLiteral(" - grabando en run.csv"));
    this->menu().StopRecording->trigger();
    EXPECT_EQ(trend->windowTitle(), plain);

    this->answerDialogWith(this->user.Home() + QStringLiteral("/no such folder/run.csv"));
    this->menu().Record->trigger();
    EXPECT_EQ(trend->windowTitle(), plain);
    EXPECT_EQ(this->recorder.boxes.size(), 1u);
}

// From the keyboard alone: the menu opens the trend, whose controls then take the keys.
TYPED_TEST(TrendHook, KeyboardOpensTheTrend)
{
    this->form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == this->form.get(); }));
    QTest::keyClick(this->form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(this->menu().isVisible());
    QTest::keyClick(&this->menu(), Qt::Key_Down);
    ASSERT_EQ(this->menu().activeAction(), this->menu().ShowTrend);
    QTest::keyClick(&this->menu(), Qt::Key_Return);
    trend::TTrendWindow *trend = this->trendWindow();
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == trend; }));
    QWidget *first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->window(), trend);
    // Tab goes round the trend's own controls and comes back.
    QList<QWidget *> reached;
    for (int i = 0; i < 16 && !reached.contains(QApplication::focusWidget()); ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(trend->windowHandle(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), first);
    for (QWidget *w : reached)
        EXPECT_EQ(w->window(), trend) << w->metaObject()->className();
    EXPECT_GE(reached.size(), 5); // two view buttons, two save buttons, the chart
}

TEST(TrendPlacement, BesideTheMeterOnTheScreen)
{
    struct Case {
        const char *name;
        QRect meter;
        QSize trend;
        QRect screen;
        QRect expected;
        int trendNarrowest = 0;
    };
    const Case cases[] = {
        {"RoomOnTheRight",
         {357, 113, 417, 560},
         {900, 560},
         {0, 0, 1920, 1080},
         {782, 113, 900, 560}},
        {"OnlyTheLeftHasRoom",
         {1200, 50, 641, 700},
         {900, 560},
         {0, 0, 1920, 1080},
         {292, 50, 900, 560}},
        // A laptop's screen: narrowed to the right's 517 px rather than laid over the meter.
        {"NarrowedToTheRight",
         {200, 21, 641, 700},
         {900, 560},
         {0, 0, 1366, 768},
         {849, 21, 517, 560}},
        {"NarrowedToTheLeft",
         {700, 21, 641, 700},
         {900, 560},
         {0, 0, 1366, 768},
         {0, 21, 692, 560}},
        // The right's 517 px are fewer than the window's controls need: at their narrowest,
        // over as little of the meter as can be.
        {"NarrowerThanItsControls",
         {200, 21, 641, 700},
         {900, 560},
         {0, 0, 1366, 768},
         {806, 21, 560, 560},
         560},
        {"NoSideWideEnough", {400, 21, 641, 700}, {900, 560}, {0, 0, 1280, 768}, {0, 21, 480, 560}},
        {"KeptAboveTheBottom",
         {357, 500, 417, 560},
         {900, 560},
         {0, 0, 1920, 1000},
         {782, 440, 900, 560}},
        {"SecondScreen",
         {2000, 100, 417, 560},
         {900, 560},
         {1920, 0, 1920, 1080},
         {2425, 100, 900, 560}},
        {"TrendWiderThanTheScreen",
         {0, 0, 417, 560},
         {1400, 560},
         {0, 0, 1280, 800},
         {425, 0, 855, 560}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::TrendPlace(c.meter, c.trend, c.screen, c.trendNarrowest), c.expected)
            << c.name;
}

} // namespace
