// quadmeter's menu copies the reading of the gauge it is opened on, and the four at once.
#include "core/reading.h"
#include "core/reading_summary.h"
#include "tests/support/event_wait.h"
#include "tests/window/window_menu_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <map>
#include <set>

namespace
{

class QuadmeterCopy : public WindowMenuFixture<quadmeter::TForm1>
{
  protected:
    void SetUp() override
    {
        WindowMenuFixture::SetUp();
        core::SetDecimalSeparator(',');
        // Each input its own reading, so a copy tells which input it came from.
        for (int input = 0; input < 4; ++input)
            board.SetReading(input, Readings[input]);
        QObject::connect(form.get(), &platform::TMeterForm::ReadingTaken, form.get(),
                         [this](const core::RecordEntry &r) {
                             taken[r.input].insert(
                                 QString::fromStdString(core::ReadingSummary(r, ',')));
                         });
    }
    void TearDown() override
    {
        WindowMenuFixture::TearDown();
        core::SetDecimalSeparator('.');
    }

    // A right click on a control of the window, at its middle.
    void rightClick(QWidget *control)
    {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {},
                          control->mapTo(form.get(), control->rect().center()));
    }
    // Clicks a menu item as a user does, and gives what it put on the clipboard.
    QString clickInMenu(QAction *action)
    {
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(&menu(), Qt::LeftButton, {}, menu().actionGeometry(action).center());
        return QGuiApplication::clipboard()->text();
    }

    static constexpr std::uint16_t Readings[4] = {100, 300, 512, 700};
    bool allInputsRead() const { return taken.size() == 4; }
    // Whether text is a reading the window took of input, as a copy gives it.
    bool isReadingOf(int input, const QString &text) const
    {
        const auto found = taken.find(input);
        return found != taken.end() && found->second.count(text) == 1;
    }
    // Every reading the window took, as a copy gives it, by input.
    std::map<int, std::set<QString>> taken;
};

// Five right clicks on A1, each made just after another input was read, copy A1 each time (they
// once copied A1, A0, A3, A2, A2: the last reading of any input).
TEST_F(QuadmeterCopy, CopyReadingCopiesTheGaugeRightClicked)
{
    connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return allInputsRead(); }));
    for (int other : {0, 2, 3, 0, 2}) {
        SCOPED_TRACE(other);
        ASSERT_TRUE(WaitUntil([&] { return readings().LastReading()->input == other; }));
        rightClick(form->instrumento2);
        ASSERT_TRUE(menu().isVisible());
        ASSERT_TRUE(menu().CopyReading->isEnabled());
        const QString copied = clickInMenu(menu().CopyReading);
        EXPECT_TRUE(isReadingOf(1, copied)) << copied.toStdString();
        EXPECT_FALSE(menu().isVisible());
    }
    // Each gauge its own.
    for (int input = 0; input < 4; ++input) {
        rightClick(form->Gauge(input));
        const QString copied = clickInMenu(menu().CopyReading);
        EXPECT_TRUE(isReadingOf(input, copied)) << copied.toStdString();
    }
}

// "Copiar las cuatro lecturas": a line per input, A0 to A3, each its own last reading; offered
// wherever the menu opens, once there is a reading.
TEST_F(QuadmeterCopy, CopiesTheFourReadings)
{
    rightClick(form->instrumento3);
    ASSERT_NE(menu().CopyFourReadings, nullptr);
    EXPECT_EQ(menu().CopyFourReadings->text(), QStringLiteral("Copiar las cuatro lecturas"));
    EXPECT_FALSE(menu().CopyFourReadings->isEnabled());
    EXPECT_FALSE(menu().CopyReading->isEnabled());
    menu().close();

    connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return allInputsRead(); }));
    rightClick(form->VrLabel7);
    ASSERT_TRUE(menu().isVisible());
    const QStringList lines = clickInMenu(menu().CopyFourReadings).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    for (int input = 0; input < 4; ++input)
        EXPECT_TRUE(isReadingOf(input, lines[input])) << lines[input].toStdString();
}

// Away from the gauges, and from the keyboard (the gauges take no focus: the port list and the
// button stay the window's only stops), no gauge is meant: only the four readings are offered.
TEST_F(QuadmeterCopy, NoGaugeMeantOffersOnlyTheFour)
{
    connectBoard();
    ASSERT_TRUE(WaitUntil([&] { return allInputsRead(); }));
    struct Way {
        const char *name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"right click on the heading", [&] { rightClick(form->VrLabel7); }},
        {"right click on the button", [&] { rightClick(form->Boton1); }},
        {"right click on the window's panel", [&] { rightClick(form->Bevel3); }},
        {"Shift+F10 on the button",
         [&] {
             form->Boton1->setFocus();
             QTest::keyClick(form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        rightClick(form->instrumento4); // a gauge meant before
        menu().close();
        way.open();
        ASSERT_TRUE(menu().isVisible());
        EXPECT_FALSE(menu().CopyReading->isEnabled());
        EXPECT_TRUE(menu().CopyFourReadings->isEnabled());
        QTest::keyClick(&menu(), Qt::Key_Escape);
    }
    for (int input = 0; input < 4; ++input)
        EXPECT_EQ(form->Gauge(input)->focusPolicy(), Qt::NoFocus);
}

} // namespace
