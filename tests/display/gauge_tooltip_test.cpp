#include "tests/display/gauge_fixture.h"
#include "core/reading.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace display::testing
{
namespace
{

// What hovering the mouse over `widget` shows as its tooltip.
QString HoverTip(QWidget *widget)
{
    QToolTip::hideText();
    const QPoint at(widget->width() / 2, widget->height() / 3);
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// The windows take the user's decimal separator once, at start-up.
class WindowGaugeTip : public ::testing::Test
{
  protected:
    void SetUp() override { core::SetDecimalSeparator(','); }
    void TearDown() override { core::SetDecimalSeparator('.'); }
};

TEST_F(WindowGaugeTip, QuadmeterTellsTheInputAndTheTrueValue)
{
    quadmeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 36.1 V: far past the scale, the needle on its stop; the tip still says the value.
    form.Gauge(2)->SetPosition(36.1f);
    EXPECT_EQ(HoverTip(form.Gauge(2)), QStringLiteral("A2: 36,1 V"));
    EXPECT_EQ(HoverTip(form.Gauge(0)), QStringLiteral("A0: 0,0 V"));
    form.Gauge(3)->SetPosition(12.34f);
    EXPECT_EQ(HoverTip(form.Gauge(3)), QStringLiteral("A3: 12,3 V"));
}

TEST_F(WindowGaugeTip, UnimeterTellsTheVoltsOnly)
{
    unimeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.instrumento1->SetPosition(12.4f);
    EXPECT_EQ(HoverTip(form.instrumento1), QStringLiteral("12,4 V"));
}

// The tip is made when asked for, from the value of that moment.
TEST_F(GaugeTest, TipFollowsThePosition)
{
    Show(QuadmeterSettings(1), {297, 209});
    GaugeReadout readout;
    readout.label = QStringLiteral("A1");
    gauge->SetReadout(readout);
    for (float v : {0.0f, 5.25f, 54.9462890625f, -1.0f}) {
        gauge->SetPosition(v);
        EXPECT_EQ(HoverTip(gauge.get()), ReadoutText(readout, v));
    }
    EXPECT_EQ(HoverTip(gauge.get()), QStringLiteral("A1: -1.0 V"));
}

} // namespace
} // namespace display::testing
