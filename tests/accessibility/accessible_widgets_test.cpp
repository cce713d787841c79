/*
 * Asks Qt's accessibility layer for the interfaces of the meters' own widgets and checks the role,
 * name and value a screen reader would get. The first three tests build a gauge, an indicator and
 * a label on their own, take one interface and then change the widget, so the answers must follow
 * its present state. The last two show a whole window and collect interfaces with WithRole, which
 * proves that the widgets can be reached from the window's root.
 */
#include "display/analog_gauge.h"
#include "display/liquid_indicator.h"
#include "quadmeter/tform1.h"
#include "quadmeter/vrlabel.h"
#include "unimeter/tform1.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// A null interface is recorded as a failure but still returned, since gtest's ASSERT macros cannot
// be used in a function that returns a value; callers assert again before they dereference it.
QAccessibleInterface *Accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

// Every interface below `root` with the given role, depth first.
std::vector<QAccessibleInterface *> WithRole(QAccessibleInterface *root, QAccessible::Role role)
{
    std::vector<QAccessibleInterface *> found;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        if (child->role() == role)
            found.push_back(child);
        // The search goes on below a child that matched, so a match nested in another match is
        // found too and stands after its parent. The root itself is not tested against the role.
        const auto below = WithRole(child, role);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// A screen reader meets the gauge as a dial named by its caption whose value is the reading in
// volts: the true one, also where the needle rests on its stop.
TEST(GaugeAccessible, ADialWithItsCaptionAndTheTrueValue)
{
    display::TA3nalogGauge gauge;
    display::GaugeSettings settings = quadmeter::GaugeLook(2);
    gauge.SetSettings(settings);
    display::GaugeReadout readout;
    readout.label = settings.Caption;
    gauge.SetReadout(readout);
    QAccessibleInterface *iface = Accessible(&gauge);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Dial);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("A2"));
    EXPECT_TRUE(iface->state().readOnly);
    QAccessibleValueInterface *value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 12.0);

    const struct {
        const char *name;
        float volts;
        const char *words;
    } rows[] = {
        {"on the scale", 5.26f, "A2: 5.3 V"},
        {"on the stop", 12.3f, "A2: 12.3 V"},
        {"past the stop, the needle resting", 35.986328125f, "A2: 36.0 V"},
        {"the largest reading", 54.9462890625f, "A2: 54.9 V"},
        {"below the scale", -1.0f, "A2: -1.0 V"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        gauge.SetPosition(row.volts);
        // The number must equal the float widened to double, neither rounded nor clamped to the
        // range of 0 to 12, while the words round to one decimal: 35.986328125 reads 36.0 V and
        // 54.9462890625 reads 54.9 V.
        EXPECT_EQ(value->currentValue().toDouble(), double(row.volts));
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), row.words);
    }
    // A meter is read, not set: a screen reader's attempt changes nothing.
    value->setCurrentValue(3.0);
    // The last row left the gauge at -1, so finding -1 here shows that the 3.0 was ignored.
    EXPECT_EQ(gauge.Position(), -1.0f);
    // A name given by the program wins over the caption.
    gauge.setAccessibleName(QStringLiteral("Entrada A2"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Entrada A2"));
}

// The indicator is text holding the digits it shows: cut like the cells, never rounded.
TEST(IndicatorAccessible, StaticTextOfTheDigitsShown)
{
    display::TIAeverLiquidIndicator lcd;
    QAccessibleInterface *iface = Accessible(&lcd);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    const struct {
        const char *text;
        const char *shown;
    } rows[] = {
        {"0", "0"},
        {"0.0537109375", "0.05"},
        {"35.986328125", "35.9"},
        {"12,353515625", "12,3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // The expected texts keep at most three digits, and the separator, point or comma, takes
        // none of their places: 0.0537109375 gives 0.05 and 35.986328125 gives 35.9, where
        // rounding would give 36.0.
        lcd.SetIndicatorstring(QString::fromLatin1(row.text));
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), row.shown);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), row.shown);
    }
}

TEST(VrLabelAccessible, StaticTextOfItsCaption)
{
    quadmeter::TVrLabel label;
    label.SetCaption(QStringLiteral("Curso de Arduino"));
    QAccessibleInterface *iface = Accessible(&label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Curso de Arduino"));
    // The interface taken before the change is asked again, so the name has to come from the
    // present caption, not from a copy made at the first query.
    label.SetCaption(QStringLiteral("UART"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("UART"));
}

// What a screen reader finds walking the windows: every gauge, the indicator and the styled
// labels, by their names.
TEST(WindowsAccessible, QuadmeterShowsFourDialsAndItsLabels)
{
    quadmeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // One gauge alone is moved, so the loop below can tell that each dial reports its own gauge:
    // A3 must read 36 and the other three 0.
    form.Gauge(3)->SetPosition(36.0f);
    QAccessibleInterface *window = Accessible(&form);
    ASSERT_NE(window, nullptr);
    QStringList dials;
    for (QAccessibleInterface *dial : WithRole(window, QAccessible::Dial)) {
        dials << dial->text(QAccessible::Name);
        ASSERT_NE(dial->valueInterface(), nullptr);
        EXPECT_EQ(dial->valueInterface()->currentValue().toDouble(),
                  dial->text(QAccessible::Name) == QLatin1String("A3") ? 36.0 : 0.0);
    }
    EXPECT_EQ(dials, QStringList({"A0", "A1", "A2", "A3"}));
    QStringList texts;
    for (QAccessibleInterface *text : WithRole(window, QAccessible::StaticText))
        texts << text->text(QAccessible::Name);
    // Other static texts may be in the window as well, so the captions are looked for in the list
    // and not compared with it as a whole.
    for (const QString &label : {form.VrLabel4->Caption(), form.VrLabel5->Caption(),
                                 form.VrLabel6->Caption(), form.VrLabel7->Caption()})
        EXPECT_TRUE(texts.contains(label)) << label.toStdString();
}

TEST(WindowsAccessible, UnimeterShowsTheDialAndTheDigits)
{
    unimeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 35.986328125 is 36850/1024 and fits a float exactly, so the comparison with the double
    // literal below can be an exact one.
    form.instrumento1->SetPosition(35.986328125f);
    form.lcd->SetIndicatorstring(QStringLiteral("35.986328125"));
    QAccessibleInterface *window = Accessible(&form);
    ASSERT_NE(window, nullptr);
    const auto dials = WithRole(window, QAccessible::Dial);
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0]->text(QAccessible::Name), QStringLiteral("Voltios"));
    EXPECT_EQ(dials[0]->valueInterface()->currentValue().toDouble(), 35.986328125);
    QStringList texts;
    for (QAccessibleInterface *text : WithRole(window, QAccessible::StaticText))
        texts << text->text(QAccessible::Name);
    EXPECT_TRUE(texts.contains(QStringLiteral("35.9"))) << texts.join('|').toStdString();
}

} // namespace
