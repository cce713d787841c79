#include "display/gauge_geometry.h"

#include <gtest/gtest.h>

#include <QRect>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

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

// The gauges as the two windows size them: unimeter's one and quadmeter's three sizes.
struct GaugeOnItsWindow {
    const char *name;
    GaugeSettings settings;
    QSize size;
};

std::vector<GaugeOnItsWindow> WindowGauges()
{
    return {
        {"unimeter", Unimeter(), {385, 297}},
        {"quadmeter instrumento1", GaugeSettings{}, {297, 209}},
        {"quadmeter instrumento3", GaugeSettings{}, {305, 225}},
        {"quadmeter instrumento4", GaugeSettings{}, {297, 225}},
    };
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
        QPoint end;
    } rows[] = {
        {"zero on the first mark", 0, {10, 95}},
        {"six straight up", 6, {192, 19}},
        {"twelve on the last mark", 12, {375, 95}},
        // Past the marks the needle ends on the margin's line, not out over the frame.
        {"the stop, 3 degrees past twelve", 12.4, {374, 114}},
        {"thirteen rests on the stop", 13, {374, 114}},
        {"largest reading rests on the stop", 54.9462890625, {374, 114}},
        {"below zero rests on the low stop", -2, {10, 113}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NeedleEnd(g, row.volts), row.end);
    }
}

// The needle keeps every angle of the scale and the 3 degrees past each end mark; beyond them
// it rests on the stop, whatever the value: never round the pivot onto a low mark.
TEST(Needle, AnglesUpToTheStopsThenRestOnThem)
{
    const GaugeGeometry uni = ComputeGeometry({385, 297}, Unimeter());
    const GaugeGeometry quad = ComputeGeometry({297, 209}, GaugeSettings{});
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        const GaugeGeometry &g;
        double volts;
        double angle;
        NeedleRange range;
    } rows[] = {
        {"unimeter 11 V", uni, 11, 127.5, NeedleRange::Within},
        {"unimeter 12 V on the mark", uni, 12, 135, NeedleRange::Within},
        {"unimeter 12.3 V", uni, 12.3, 137.25, NeedleRange::Within},
        {"unimeter 12.4 V reaches the stop", uni, 12.4, 138, NeedleRange::Within},
        {"unimeter 12.41 V rests on it", uni, 12.41, 138, NeedleRange::Over},
        {"unimeter 13 V", uni, 13, 138, NeedleRange::Over},
        {"unimeter 36 V", uni, 36, 138, NeedleRange::Over},
        {"unimeter 48 V, once a full turn", uni, 48, 138, NeedleRange::Over},
        {"unimeter 55 V", uni, 55, 138, NeedleRange::Over},
        {"unimeter 0 V", uni, 0, 45, NeedleRange::Within},
        {"unimeter -0.4 V reaches the low stop", uni, -0.4, 42, NeedleRange::Within},
        {"unimeter -1 V rests on it", uni, -1, 42, NeedleRange::Under},
        {"quadmeter 11 V", quad, 11, 140, NeedleRange::Within},
        {"quadmeter 12 V on the mark", quad, 12, 150, NeedleRange::Within},
        {"quadmeter 12.3 V reaches the stop", quad, 12.3, 153, NeedleRange::Within},
        {"quadmeter 12.3 V in single precision", quad, double(12.3f), 153, NeedleRange::Within},
        {"quadmeter 12.31 V rests on it", quad, 12.31, 153, NeedleRange::Over},
        {"quadmeter 12.4 V", quad, 12.4, 153, NeedleRange::Over},
        {"quadmeter 13 V", quad, 13, 153, NeedleRange::Over},
        {"quadmeter 15 V, once pointing right", quad, 15, 153, NeedleRange::Over},
        {"quadmeter 36 V, once on the 0 mark", quad, 36, 153, NeedleRange::Over},
        {"quadmeter 55 V", quad, 55, 153, NeedleRange::Over},
        {"quadmeter largest float", quad, 3.4e38, 153, NeedleRange::Over},
        {"quadmeter infinity", quad, inf, 153, NeedleRange::Over},
        {"quadmeter -0.3 V reaches the low stop", quad, -0.3, 27, NeedleRange::Within},
        {"quadmeter -1 V", quad, -1, 27, NeedleRange::Under},
        {"quadmeter minus infinity", quad, -inf, 27, NeedleRange::Under},
        {"not a number: the scale's start", quad, std::nan(""), 30, NeedleRange::Within},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const NeedlePlacement placed = PlaceNeedle(row.g, row.volts);
        EXPECT_NEAR(placed.angle, row.angle, 1e-9);
        EXPECT_EQ(placed.range, row.range);
        EXPECT_EQ(NeedleAngle(row.g, row.volts), placed.angle);
    }
}

TEST(Needle, QuadmeterStopsForEveryGaugeSize)
{
    const struct {
        const char *name;
        QSize size;
        QPoint high, low;
    } rows[] = {
        {"instrumento1 and 2", {297, 209}, {286, 114}, {10, 113}},
        {"instrumento3", {305, 225}, {294, 123}, {10, 122}},
        {"instrumento4", {297, 225}, {286, 122}, {10, 121}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const GaugeGeometry g = ComputeGeometry(row.size, GaugeSettings{});
        EXPECT_EQ(NeedleEnd(g, 36), row.high);
        EXPECT_EQ(NeedleEnd(g, 55), row.high);
        EXPECT_EQ(NeedleEnd(g, -1), row.low);
        // Up to the stop the needle still moves: 12.2 V is not yet on it.
        EXPECT_NE(NeedleEnd(g, 12.2), row.high);
    }
}

// Over the scale the needle reaches the rim, as the ticks do; past an end mark it is cut where
// it would cross the margin's line, so on a stop it never runs out of the dial.
TEST(Needle, PastTheEndMarksTheTipStaysOnTheFace)
{
    for (const GaugeOnItsWindow &row : WindowGauges()) {
        SCOPED_TRACE(row.name);
        const GaugeGeometry g = ComputeGeometry(row.size, row.settings);
        const QRect margin(10, 10, row.size.width() - 20, row.size.height() - 20);
        EXPECT_EQ(g.face, margin);
        // The end marks as the rim gives them, a pixel over the margin's line or not.
        EXPECT_EQ(NeedleEnd(g, 0), PixelAt(g, g.s, g.R));
        EXPECT_EQ(NeedleEnd(g, 12), PixelAt(g, g.s + g.angle, g.R));
        const QPointF pivot(g.px, g.py);
        for (double v : {12.05, 12.2, 12.3, 12.31, 13.0, 36.0, 55.0, -0.1, -0.3, -1.0, -40.0}) {
            SCOPED_TRACE(v);
            const QPoint end = NeedleEnd(g, v);
            EXPECT_TRUE(margin.contains(end)) << end.x() << "," << end.y();
            // Still along the needle's angle, and no shorter than it must be: to the rim where
            // the margin holds it, else to the margin's line.
            const QPointF rim = PointAt(g, NeedleAngle(g, v), g.R) - pivot;
            const QPointF tip = QPointF(end) - pivot;
            EXPECT_LT(std::abs(rim.x() * tip.y() - rim.y() * tip.x()) / g.R, 1.0);
            const QPoint rimPixel = PixelAt(g, NeedleAngle(g, v), g.R);
            if (margin.contains(rimPixel)) {
                EXPECT_EQ(end, rimPixel);
            } else {
                EXPECT_TRUE(end.x() >= margin.right() - 1 || end.x() <= margin.left() + 1 ||
                            end.y() <= margin.top() + 1 || end.y() >= margin.bottom() - 1)
                    << end.x() << "," << end.y();
            }
        }
    }
}

// The value's digits go beside the range sign: inside the margin, beyond the sign and the
// resting needle by a clear gap, away from the hub; nowhere when the text is too wide to fit.
TEST(RangeValueBox, BesideTheSignClearOfTheNeedle)
{
    for (const GaugeOnItsWindow &row : WindowGauges()) {
        SCOPED_TRACE(row.name);
        const GaugeGeometry g = ComputeGeometry(row.size, row.settings);
        const QRect margin(10, 10, row.size.width() - 20, row.size.height() - 20);
        const QPointF pivot(g.px, g.py);
        for (NeedleRange range : {NeedleRange::Over, NeedleRange::Under}) {
            const bool over = range == NeedleRange::Over;
            SCOPED_TRACE(over ? "over" : "under");
            const QPolygon sign = RangeSign(g, row.settings, row.size, range);
            ASSERT_FALSE(sign.isEmpty());
            // "55,0 V" and "3519,9 V" (the largest 16-bit reading) in the dial's font, framed.
            for (QSize text : {QSize(44, 15), QSize(58, 15)}) {
                SCOPED_TRACE(text.width());
                const QRect box = RangeValueBox(g, row.settings, row.size, range, sign, text);
                ASSERT_EQ(box.size(), text);
                EXPECT_TRUE(margin.adjusted(1, 1, -1, -1).contains(box));
                EXPECT_GT(box.top(), sign.boundingRect().bottom() + 2);
                EXPECT_EQ(box.center().x() > g.px, over);
                const double stop =
                    over ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
                const QPointF toStop = PointAt(g, stop, g.R) - pivot;
                for (QPointF corner : {QPointF(box.topLeft()), QPointF(box.topRight()),
                                       QPointF(box.bottomLeft()), QPointF(box.bottomRight())}) {
                    const QPointF v = corner - pivot;
                    const double across = (toStop.x() * v.y() - toStop.y() * v.x()) / g.R;
                    EXPECT_GE(over ? across : -across, 3.0) << corner.x() << "," << corner.y();
                    EXPECT_GT(std::hypot(v.x(), v.y()), row.settings.CenterRadius + 3.0);
                }
            }
            EXPECT_TRUE(RangeValueBox(g, row.settings, row.size, range, sign, {400, 15}).isEmpty());
        }
        EXPECT_TRUE(
            RangeValueBox(g, row.settings, row.size, NeedleRange::Within, {}, {40, 15}).isEmpty());
    }
}

TEST(Needle, WithoutAScaleTheNeedleStaysOnTheStart)
{
    GaugeSettings noScale;
    noScale.Scale = 0;
    const GaugeGeometry z = ComputeGeometry({297, 209}, noScale);
    EXPECT_EQ(NeedleEnd(z, 5), NeedleEnd(z, 0));
    EXPECT_EQ(PlaceNeedle(z, 5).range, NeedleRange::Within);
}

// The sign that the needle rests on a stop: inside the margin, clear of the resting needle, on
// the side the value left the scale, pointing further that way.
TEST(RangeSign, BesideTheStopInsideTheMargin)
{
    for (const GaugeOnItsWindow &row : WindowGauges()) {
        SCOPED_TRACE(row.name);
        const GaugeGeometry g = ComputeGeometry(row.size, row.settings);
        const QRect margin(10, 10, row.size.width() - 20, row.size.height() - 20);
        EXPECT_TRUE(RangeSign(g, row.settings, row.size, NeedleRange::Within).isEmpty());
        for (NeedleRange range : {NeedleRange::Over, NeedleRange::Under}) {
            const bool over = range == NeedleRange::Over;
            SCOPED_TRACE(over ? "over" : "under");
            const QPolygon sign = RangeSign(g, row.settings, row.size, range);
            ASSERT_EQ(sign.size(), 3);
            EXPECT_TRUE(margin.adjusted(1, 1, -1, -1).contains(sign.boundingRect()));
            // On the stop's side of the pivot, below the end mark's height.
            const QPointF pivot(g.px, g.py);
            const double stop = over ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
            const QPointF toStop = PointAt(g, stop, g.R) - pivot;
            for (const QPoint &corner : sign) {
                const QPointF v = QPointF(corner) - pivot;
                // Beyond the needle line, by at least 2 pixels, on the far side of the scale.
                const double across = (toStop.x() * v.y() - toStop.y() * v.x()) / g.R;
                EXPECT_GE(over ? across : -across, 2.0) << corner.x() << "," << corner.y();
                EXPECT_EQ(corner.x() > g.px, over);
            }
            // The tip, the corner furthest from the needle line, points away from the scale.
            const QPointF tip = QPointF(sign[0]) - pivot;
            const double tipAngle = std::atan2(-tip.y(), -tip.x()) * 180 / std::numbers::pi;
            EXPECT_TRUE(over ? tipAngle > stop : tipAngle < stop) << tipAngle;
        }
    }
    // Too small to hold a sign: none, rather than one over the hub or outside the margin.
    const GaugeSettings tiny;
    EXPECT_TRUE(
        RangeSign(ComputeGeometry({40, 30}, tiny), tiny, {40, 30}, NeedleRange::Over).isEmpty());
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
