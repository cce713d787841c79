#include "display/gauge_geometry.h"

#include <gtest/gtest.h>

#include <QRect>

#include <cmath>

namespace display
{
namespace
{

GaugeSettings Unimeter()
{
    GaugeSettings s;
    s.Angle = 90;
    return s;
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour)
{
    const struct {
        const char *name;
        double in;
        int out;
    } rows[] = {
        {"half down to even", 192.5, 192},
        {"half up to even", 193.5, 194},
        {"below half", 10.49, 10},
        {"above half", 10.51, 11},
        {"negative half", -2.5, -2},
        {"negative odd half", -3.5, -4},
        {"zero half", 0.5, 0},
        {"whole", 7.0, 7},
        {"not a number", std::nan(""), 0},
        {"huge", 1e300, 1 << 24},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RoundHalfEven(row.in), row.out);
    }
}

TEST(DegreeTrig, ExactWhereTheResultIsRational)
{
    EXPECT_EQ(SinDeg(30), 0.5);
    EXPECT_EQ(CosDeg(60), 0.5);
    EXPECT_EQ(CosDeg(90), 0.0);
    EXPECT_EQ(SinDeg(180), 0.0);
    EXPECT_EQ(CosDeg(-270), 0.0);
    EXPECT_NEAR(CosDeg(45), std::sqrt(0.5), 1e-15);
}

// The four gauge sizes the two programs use.
TEST(ComputeGeometry, MatchesTheProgramsGauges)
{
    const struct {
        const char *name;
        QSize size;
        int angle;
        double s;
        int R;
        double px, py;
    } rows[] = {
        {"unimeter instrumento1", {385, 297}, 90, 45, 258, 192.5, 277},
        {"quadmeter instrumento1 and 2", {297, 209}, 120, 30, 160, 148.5, 184},
        {"quadmeter instrumento3", {305, 225}, 120, 30, 165, 152.5, 195},
        {"quadmeter instrumento4", {297, 225}, 120, 30, 160, 148.5, 192},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        GaugeSettings settings;
        settings.Angle = row.angle;
        const GaugeGeometry g = ComputeGeometry(row.size, settings);
        EXPECT_EQ(g.s, row.s);
        EXPECT_EQ(g.R, row.R);
        EXPECT_EQ(g.px, row.px);
        EXPECT_EQ(g.py, row.py);
    }
}

TEST(ComputeGeometry, RadiusLimitedByHeightAndWideAngles)
{
    GaugeSettings settings;
    settings.Angle = 120;
    // Wide and flat: the width would give R 335, the height allows 80.
    const GaugeGeometry flat = ComputeGeometry({600, 100}, settings);
    EXPECT_EQ(flat.R, 80);
    EXPECT_EQ(flat.py, 80 + 10);

    settings.Angle = 180;
    const GaugeGeometry half = ComputeGeometry({301, 201}, settings);
    EXPECT_EQ(half.R, 140);
    EXPECT_EQ(half.py, 100);
}

TEST(Needle, EndPointsForUnimeterValues)
{
    const GaugeGeometry g = ComputeGeometry({385, 297}, Unimeter());
    EXPECT_EQ(NeedleStart(g), QPoint(192, 277));
    const struct {
        const char *name;
        double volts;
        double angle;
        QPoint end;
    } rows[] = {
        {"zero on the first mark", 0, 45, {10, 95}},
        {"six straight up", 6, 90, {192, 19}},
        {"twelve on the last mark", 12, 135, {375, 95}},
        {"thirteen past the arc, beyond the right edge", 13, 142.5, {397, 120}},
        {"a full turn is 48", 48, 45, {10, 95}},
        {"largest reading", 54.9462890625, 45 + 52.0971679688, {224, 21}},
        {"below zero turns the other way", -2, 30, {-31, 148}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(std::fmod(NeedleAngle(g, row.volts), 360.0), row.angle, 1e-6);
        EXPECT_EQ(NeedleEnd(g, row.volts), row.end);
    }
}

TEST(Needle, QuadmeterTurnsTenDegreesPerVolt)
{
    const GaugeGeometry g = ComputeGeometry({297, 209}, GaugeSettings{});
    EXPECT_EQ(NeedleAngle(g, 0), 30);
    EXPECT_EQ(NeedleAngle(g, 15), 180);
    EXPECT_EQ(NeedleEnd(g, 15), QPoint(308, 184)); // horizontal, to the right
    EXPECT_EQ(NeedleEnd(g, 24), QPoint(148, 344)); // straight down
    EXPECT_EQ(NeedleEnd(g, 36), NeedleEnd(g, 0));
    EXPECT_EQ(NeedleEnd(g, 48), NeedleEnd(g, 12));
}

TEST(Needle, UnusableValuesStillGiveAPoint)
{
    const GaugeGeometry g = ComputeGeometry({297, 209}, GaugeSettings{});
    // A huge value still points somewhere on the needle's circle.
    const QPointF huge = NeedleEnd(g, 3.4e38) - QPointF(g.px, g.py);
    EXPECT_NEAR(std::hypot(huge.x(), huge.y()), g.R, 1.0);
    // One without a direction (never drawn) still gives a point inside the gauge.
    EXPECT_TRUE(
        QRect(0, 0, 297, 209).contains(NeedleEnd(g, std::numeric_limits<double>::infinity())));
    GaugeSettings noScale;
    noScale.Scale = 0;
    const GaugeGeometry z = ComputeGeometry({297, 209}, noScale);
    EXPECT_EQ(NeedleEnd(z, 5), NeedleEnd(z, 0));
}

TEST(Ticks, UnimeterHas61SubTicksAnd13MainTicks)
{
    const GaugeSettings s = Unimeter();
    const GaugeGeometry g = ComputeGeometry({385, 297}, s);
    const auto sub = SubTickSegments(g, s);
    const auto main = MainTickSegments(g, s);
    ASSERT_EQ(sub.size(), 61u);
    ASSERT_EQ(main.size(), 13u);
    for (std::size_t i = 0; i < main.size(); ++i) {
        SCOPED_TRACE(i);
        // Every fifth sub tick ends where its main tick ends.
        EXPECT_EQ(sub[5 * i].outer, main[i].outer);
    }
    const struct {
        const char *name;
        TickSegment tick;
        QPoint inner, outer;
    } rows[] = {
        {"main 0", main[0], {21, 105}, {10, 95}},     {"main 6", main[6], {192, 34}, {192, 19}},
        {"main 12", main[12], {364, 105}, {375, 95}}, {"sub 1", sub[1], {20, 96}, {15, 90}},
        {"sub 30", sub[30], {192, 27}, {192, 19}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.tick.inner, row.inner);
        EXPECT_EQ(row.tick.outer, row.outer);
    }
}

TEST(Ticks, NoMainIntervalsNoTicks)
{
    GaugeSettings s;
    s.NumberMainTicks = 0;
    const GaugeGeometry g = ComputeGeometry({297, 209}, s);
    EXPECT_TRUE(SubTickSegments(g, s).empty());
    EXPECT_TRUE(MainTickSegments(g, s).empty());
    EXPECT_TRUE(NumberAnchors(g, s).empty());
}

TEST(Numbers, UnimeterAnchors)
{
    const GaugeSettings s = Unimeter();
    const GaugeGeometry g = ComputeGeometry({385, 297}, s);
    const auto numbers = NumberAnchors(g, s);
    ASSERT_EQ(numbers.size(), 13u);
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ(numbers[i].text, QString::number(i));
    // Top at the point (t, R - 20); centre at (t, R - 20 - i).
    const struct {
        const char *name;
        int index;
        int top;
        double centreX;
        QPoint topLeftForWidth7;
    } rows[] = {
        {"0", 0, 109, 192.5 - 238 * std::sqrt(0.5), {21, 109}},
        {"6", 6, 39, 192.5, {189, 39}},
        {"12", 12, 109, 192.5 + 226 * std::sqrt(0.5), {349, 109}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const NumberAnchor &a = numbers[row.index];
        EXPECT_EQ(a.top, row.top);
        EXPECT_NEAR(a.centreX, row.centreX, 1e-9);
        EXPECT_EQ(NumberTopLeft(a, 7), row.topLeftForWidth7);
    }
}

TEST(Numbers, TextIsIntegerShareOfTheScale)
{
    GaugeSettings s;
    s.Scale = 10;
    s.NumberMainTicks = 4;
    const auto numbers = NumberAnchors(ComputeGeometry({297, 209}, s), s);
    QStringList texts;
    for (const auto &n : numbers)
        texts << n.text;
    EXPECT_EQ(texts, QStringList({"0", "2", "5", "7", "10"}));
}

TEST(Caption, CentredOnThePivotHalfTheRadiusAbove)
{
    const GaugeGeometry uni = ComputeGeometry({385, 297}, Unimeter());
    EXPECT_EQ(CaptionTopLeft(uni, 40), QPoint(172, 148));
    EXPECT_EQ(CaptionTopLeft(uni, 41), QPoint(172, 148)); // 172.0
    const GaugeGeometry quad3 = ComputeGeometry({305, 225}, GaugeSettings{});
    EXPECT_EQ(CaptionTopLeft(quad3, 15), QPoint(145, 112)); // 145.0, 112.5 to even
}

} // namespace
} // namespace display
