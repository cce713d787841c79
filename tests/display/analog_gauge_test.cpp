#include "display/dial_painter.h"
#include "tests/display/gauge_fixture.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace display::testing
{
namespace
{

class PaintCounter : public QObject
{
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Bounding box of the pixels of `color` inside `area`.
QRect BoxOf(const QImage &image, const QRect &area, const QColor &color)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) == color.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

struct NeedleRow {
    const char *name;
    bool quadmeter;
    float volts;
    QPoint end; // where the line ends
};

TEST_F(GaugeTest, NeedleDrawnFromPivotToRim)
{
    const NeedleRow rows[] = {
        {"unimeter 0 V on the first mark", false, 0.0f, {10, 95}},
        {"unimeter 6 V straight up", false, 6.0f, {192, 19}},
        {"unimeter 12 V on the last mark", false, 12.0f, {375, 95}},
        {"unimeter 13 V on the stop", false, 13.0f, {374, 114}},
        {"unimeter 48 V on the stop, not a full turn", false, 48.0f, {374, 114}},
        {"unimeter -1 V on the low stop", false, -1.0f, {10, 113}},
        {"quadmeter 13 V on the stop", true, 13.0f, {286, 114}},
        {"quadmeter 24 V on the stop, not straight down", true, 24.0f, {286, 114}},
        {"quadmeter 36 V on the stop, not on the 0 mark", true, 36.0f, {286, 114}},
    };
    for (const NeedleRow &row : rows) {
        SCOPED_TRACE(row.name);
        Show(row.quadmeter ? QuadmeterSettings(0) : UnimeterSettings(),
             row.quadmeter ? QSize(297, 209) : QSize(385, 297));
        const GaugeGeometry g = ComputeGeometry(gauge->size(), gauge->Settings());
        ASSERT_EQ(NeedleEnd(g, row.volts), row.end);
        gauge->SetPosition(-100.0f); // away from every row, so the next value is new
        gauge->SetPosition(row.volts);
        EXPECT_EQ(gauge->Position(), row.volts);
        const QImage image = Grab();
        const QPoint pivot = NeedleStart(g);
        EXPECT_GE(ShareAlong(image, pivot, row.end, Red), 0.99);
        EXPECT_EQ(image.pixelColor(pivot), Red); // the hub
        // Not drawn towards the middle of the scale unless that is where it points.
        const QPoint up = NeedleEnd(g, 6.0);
        if (row.volts != 6.0f) {
            EXPECT_LT(ShareAlong(image, pivot, up, Red), 0.2);
        }
        // Nor towards the 0 mark, where a value once a turn above the scale used to point.
        if (row.volts > 1.0f) {
            EXPECT_LT(ShareAlong(image, pivot, NeedleEnd(g, 0.0), Red), 0.2);
        }
    }
}

// Pixels of the sign's colour anywhere in the image.
int SignPixels(const QImage &image, const GaugeSettings &s)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == s.RangeSignColor.rgb())
                ++n;
    return n;
}

// Pixels of `color` inside `sign` (inside: within a pixel of its outline, or beyond it with
// `inside` false).
int PixelsBySign(const QImage &image, const QPolygon &sign, const QColor &color, bool inside)
{
    QRegion near;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            near += QRegion(sign.translated(dx, dy));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color.rgb() && near.contains(QPoint(x, y)) == inside)
                ++n;
    return n;
}

// Pixels of `color` inside `box`.
int PixelsIn(const QImage &image, const QRect &box, const QColor &color)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) == color.rgb())
                ++n;
    return n;
}

// The sign appears exactly while the needle rests on a stop, on that stop's side, and nowhere
// but inside its own box.
TEST_F(GaugeTest, RangeSignShownOnlyWhileTheNeedleRests)
{
    const struct {
        const char *name;
        bool quadmeter;
        float volts;
        NeedleRange sign;
    } rows[] = {
        {"unimeter 11 V", false, 11.0f, NeedleRange::Within},
        {"unimeter 12 V", false, 12.0f, NeedleRange::Within},
        {"unimeter 12.4 V, at the stop", false, 12.4f, NeedleRange::Within},
        {"unimeter 12.5 V, past it", false, 12.5f, NeedleRange::Over},
        {"unimeter 13 V", false, 13.0f, NeedleRange::Over},
        {"unimeter 36 V", false, 36.0f, NeedleRange::Over},
        {"unimeter 55 V", false, 55.0f, NeedleRange::Over},
        {"unimeter 0 V", false, 0.0f, NeedleRange::Within},
        {"unimeter -1 V", false, -1.0f, NeedleRange::Under},
        {"quadmeter 11 V", true, 11.0f, NeedleRange::Within},
        {"quadmeter 12.3 V, at the stop", true, 12.3f, NeedleRange::Within},
        {"quadmeter 12.4 V, past it", true, 12.4f, NeedleRange::Over},
        {"quadmeter 13 V", true, 13.0f, NeedleRange::Over},
        {"quadmeter 36 V", true, 36.0f, NeedleRange::Over},
        {"quadmeter 55 V", true, 55.0f, NeedleRange::Over},
        {"quadmeter -1 V", true, -1.0f, NeedleRange::Under},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const GaugeSettings s = row.quadmeter ? QuadmeterSettings(0) : UnimeterSettings();
        const QSize size = row.quadmeter ? QSize(297, 209) : QSize(385, 297);
        Show(s, size);
        gauge->SetPosition(row.volts);
        const QImage image = Grab();
        const GaugeGeometry g = ComputeGeometry(size, s);
        if (row.sign == NeedleRange::Within) {
            EXPECT_EQ(SignPixels(image, s), 0);
            continue;
        }
        const QPolygon sign = RangeSign(g, s, size, row.sign);
        ASSERT_FALSE(sign.isEmpty());
        // A filled triangle of its colour with a black outline, not a speck, and nowhere else
        // but in the value's box beside it.
        const QRect digits = RangeValueFor(LayOutNeedle(size, s), s, row.volts, {}).box;
        ASSERT_FALSE(digits.isEmpty());
        EXPECT_GE(PixelsBySign(image, sign, s.RangeSignColor, true), 40);
        EXPECT_EQ(PixelsBySign(image, sign, s.RangeSignColor, false),
                  PixelsIn(image, digits, s.RangeSignColor));
        EXPECT_GE(PixelsBySign(image, sign, Black, true), 20);
        // The needle in its own red, beside the sign and not through it.
        EXPECT_GE(ShareAlong(image, NeedleStart(g), NeedleEnd(g, row.volts), Red), 0.99);
        EXPECT_EQ(PixelsBySign(image, sign, Red, true), 0);
    }
}

// Everything but the sign's box and the value's looks as it does with the needle standing on
// the stop's own value: they move nothing else.
TEST_F(GaugeTest, RangeSignChangesNothingOutsideItsBox)
{
    const GaugeSettings s = QuadmeterSettings(2);
    const QSize size(305, 225);
    Show(s, size);
    gauge->SetPosition(12.3f);
    const QImage onStop = Grab();
    gauge->SetPosition(36.0f);
    const QImage pastIt = Grab();
    const QRect box =
        RangeSign(ComputeGeometry(size, s), s, size, NeedleRange::Over).boundingRect();
    const QRect digits = RangeValueFor(LayOutNeedle(size, s), s, 36.0f, {}).box;
    ASSERT_FALSE(digits.isEmpty());
    int differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (onStop.pixel(x, y) != pastIt.pixel(x, y)) {
                ++differing;
                EXPECT_TRUE(box.adjusted(0, 0, 1, 1).contains(x, y) || digits.contains(x, y))
                    << x << "," << y;
            }
    EXPECT_GT(differing, 0);
}

// The four gauges of the two windows.
struct WindowGauge {
    const char *name;
    GaugeSettings settings;
    QSize size;
};

std::vector<WindowGauge> WindowGauges()
{
    return {
        {"unimeter", UnimeterSettings(), {385, 297}},
        {"quadmeter instrumento1", QuadmeterSettings(0), {297, 209}},
        {"quadmeter instrumento3", QuadmeterSettings(2), {305, 225}},
        {"quadmeter instrumento4", QuadmeterSettings(3), {297, 225}},
    };
}

// Past the scale 13 V and 55 V rest the needle alike: the value is written in digits by the
// sign, with the user's separator, in the sign's colours (its fill behind black), and only the
// digits tell the two apart.
TEST_F(GaugeTest, PastTheScaleTheValueShowsInDigits)
{
    GaugeReadout readout;
    readout.label = QStringLiteral("A2"); // the caption says it on the dial already
    readout.decimalSeparator = u',';
    for (const WindowGauge &row : WindowGauges()) {
        SCOPED_TRACE(row.name);
        const GaugeSettings &s = row.settings;
        Show(s, row.size);
        gauge->SetReadout(readout);
        const NeedleLayout layout = LayOutNeedle(row.size, s);
        std::vector<QImage> images;
        std::vector<QRect> boxes;
        for (float volts : {13.0f, 55.0f, -1.0f}) {
            SCOPED_TRACE(volts);
            const RangeValue shown = RangeValueFor(layout, s, volts, readout);
            EXPECT_EQ(shown.text, volts == 13.0f   ? QStringLiteral("13,0 V")
                                  : volts == 55.0f ? QStringLiteral("55,0 V")
                                                   : QStringLiteral("-1,0 V"));
            ASSERT_FALSE(shown.box.isEmpty());
            gauge->SetPosition(volts);
            const QImage image = Grab();
            // Filled in the sign's colour, text and outline black, no needle through it.
            EXPECT_GE(PixelsIn(image, shown.box, RangeSignFill(s)), shown.box.width() * 4);
            EXPECT_GE(PixelsIn(image, shown.box, Black),
                      2 * (shown.box.width() + shown.box.height()) + 20);
            EXPECT_EQ(PixelsIn(image, shown.box, Red), 0);
            EXPECT_EQ(PixelsIn(image, shown.box, s.FaceColor), 0);
            images.push_back(image);
            boxes.push_back(shown.box);
        }
        // 13 V and 55 V: the same picture but for the digits.
        int differing = 0;
        for (int y = 0; y < row.size.height(); ++y)
            for (int x = 0; x < row.size.width(); ++x)
                if (images[0].pixel(x, y) != images[1].pixel(x, y)) {
                    ++differing;
                    EXPECT_TRUE(boxes[0].contains(x, y) || boxes[1].contains(x, y))
                        << x << "," << y;
                }
        EXPECT_GT(differing, 10);
        // Back on the scale, no digits.
        gauge->SetPosition(11.0f);
        EXPECT_EQ(PixelsIn(Grab(), boxes[0], RangeSignFill(s)), 0);
    }
}

// On a stop, or between an end mark and its stop, the needle stays on the dial's face: no red
// past the margin's line.
TEST_F(GaugeTest, NeedlePastTheScaleStaysOnTheFace)
{
    for (const WindowGauge &row : WindowGauges()) {
        SCOPED_TRACE(row.name);
        Show(row.settings, row.size);
        const QRect face(10, 10, row.size.width() - 20, row.size.height() - 20);
        for (float volts : {12.2f, 12.3f, 13.0f, 55.0f, -0.2f, -1.0f}) {
            SCOPED_TRACE(volts);
            gauge->SetPosition(volts);
            const QImage image = Grab();
            const GaugeGeometry g = ComputeGeometry(row.size, row.settings);
            EXPECT_GE(ShareAlong(image, NeedleStart(g), NeedleEnd(g, volts), Red), 0.99);
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == Red.rgb() && !face.contains(x, y))
                        ++outside;
            EXPECT_EQ(outside, 0);
        }
    }
}

// The sign is never drawn in the needle's colour, even when the settings ask for it.
TEST_F(GaugeTest, RangeSignNeverInTheNeedlesColour)
{
    GaugeSettings s = QuadmeterSettings(0);
    ASSERT_NE(s.RangeSignColor, s.ArrowColor);
    ASSERT_NE(s.RangeSignColor, s.CenterColor);
    s.RangeSignColor = s.ArrowColor;
    EXPECT_NE(RangeSignFill(s), s.ArrowColor);
    Show(s, {297, 209});
    gauge->SetPosition(40.0f);
    const QImage image = Grab();
    const GaugeGeometry g = ComputeGeometry(gauge->size(), s);
    const QPolygon sign = RangeSign(g, s, gauge->size(), NeedleRange::Over);
    ASSERT_FALSE(sign.isEmpty());
    EXPECT_EQ(PixelsBySign(image, sign, Red, true), 0);
    EXPECT_GE(PixelsBySign(image, sign, RangeSignFill(s), true), 40);
}

TEST_F(GaugeTest, GoingOffTheScaleKeepsTheDial)
{
    Show(QuadmeterSettings(3), {297, 225});
    for (float v : {11.0f, 36.0f, 36.5f, 11.0f, -1.0f, 55.0f, 0.0f})
        gauge->SetPosition(v);
    QCoreApplication::processEvents();
    EXPECT_EQ(gauge->DialRebuilds(), 1);
}

TEST_F(GaugeTest, UnimeterFrameAndMargin)
{
    Show(UnimeterSettings(), {385, 297});
    const QImage image = Grab();
    const QColor shadow = gauge->palette().color(QPalette::Dark);
    const QColor highlight = gauge->palette().color(QPalette::Light);
    const struct {
        const char *name;
        QPoint at;
        QColor color;
    } rows[] = {
        {"frame top left", {0, 0}, shadow},
        {"frame inner top", {100, 1}, shadow},
        {"frame left", {1, 150}, shadow},
        {"frame bottom right", {384, 296}, highlight},
        {"frame inner right", {383, 150}, highlight},
        {"frame bottom", {100, 295}, highlight},
        {"inside the frame", {2, 150}, UnimeterFace()},
        {"margin top left", {10, 10}, Black},
        {"margin right", {374, 150}, Black},
        {"margin bottom", {100, 286}, Black},
        {"outside the margin", {375, 150}, UnimeterFace()},
        {"inside the margin", {11, 150}, UnimeterFace()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(image.pixel(row.at), row.color.rgb());
    }
}

TEST_F(GaugeTest, UnimeterTicksLieOnTheirSegments)
{
    GaugeSettings s = UnimeterSettings();
    s.Options = FaceOption::ShowMainTicks | FaceOption::ShowSubTicks;
    Show(s, {385, 297});
    gauge->SetPosition(std::nanf("")); // no needle, the hub only
    const QImage image = Grab();
    const GaugeGeometry g = ComputeGeometry(gauge->size(), s);
    const auto sub = SubTickSegments(g, s);
    const auto main = MainTickSegments(g, s);
    for (std::size_t i = 0; i < main.size(); ++i) {
        SCOPED_TRACE("main " + std::to_string(i));
        EXPECT_EQ(ShareAlong(image, main[i].inner, main[i].outer, Black), 1.0);
        EXPECT_EQ(image.pixelColor(main[i].inner), Black);
    }
    for (std::size_t j = 0; j < sub.size(); ++j) {
        SCOPED_TRACE("sub " + std::to_string(j));
        EXPECT_EQ(ShareAlong(image, sub[j].inner, sub[j].outer, Black), 1.0);
    }
    // The scale stops at the rim: nothing just outside the arc at the top.
    EXPECT_EQ(BoxOf(image, QRect(150, 11, 90, 7), Black), QRect());
}

TEST_F(GaugeTest, UnimeterNumbersAndCaptionWhereTheyBelong)
{
    GaugeSettings s = UnimeterSettings();
    s.Options = FaceOption::ShowValues | FaceOption::ShowCaption;
    s.CaptionColor = QColor(0, 0, 128);
    Show(s, {385, 297});
    const QImage image = Grab();
    const GaugeGeometry g = ComputeGeometry(gauge->size(), s);
    const QFontMetrics fm(DialFont(s));
    for (const NumberAnchor &a : NumberAnchors(g, s)) {
        SCOPED_TRACE(a.text.toStdString());
        const QRect expected(NumberTopLeft(a, fm.horizontalAdvance(a.text)),
                             QSize(fm.horizontalAdvance(a.text), fm.height()));
        const QRect ink = BoxOf(image, expected.adjusted(-8, -8, 8, 8), Black);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(expected.contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // Centred on its anchor, give or take the font's side bearings.
        EXPECT_NEAR(ink.center().x() + 0.5, a.centreX, 2.0);
    }
    const QRect caption(CaptionTopLeft(g, fm.horizontalAdvance(s.Caption)),
                        QSize(fm.horizontalAdvance(s.Caption), fm.height()));
    EXPECT_EQ(caption.top(), 277 - 129);
    const QRect ink = BoxOf(image, caption.adjusted(-8, -8, 8, 8), s.CaptionColor);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(caption.contains(ink));
    EXPECT_NEAR(ink.center().x() + 0.5, 192.5, 2.0);
}

TEST_F(GaugeTest, ProgramSettingsDrawNoRangeBandsOrDots)
{
    Show(QuadmeterSettings(1), {297, 209});
    gauge->SetPosition(std::nanf("")); // no needle, the hub only
    const QImage image = Grab();
    // Green, yellow and blue, the colours bands and dots would have, are nowhere.
    for (const QColor &c : {QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255)})
        EXPECT_EQ(BoxOf(image, image.rect(), c), QRect()) << c.name().toStdString();
    // Red is the needle and hub only: nothing above the pivot's row.
    EXPECT_EQ(BoxOf(image, QRect(0, 0, 297, 184 - 8), QColor(255, 0, 0)), QRect());
}

TEST_F(GaugeTest, NewValueRepaintsBeforeReturningSameValueDrawsNothing)
{
    Show(UnimeterSettings(), {385, 297});
    QCoreApplication::processEvents();
    PaintCounter counter;
    gauge->installEventFilter(&counter);
    const int draws = gauge->NeedleDraws();

    gauge->SetPosition(5.0f);
    EXPECT_EQ(counter.paints, 1); // no event loop ran: the paint was synchronous
    EXPECT_EQ(gauge->NeedleDraws(), draws + 1);

    gauge->SetPosition(5.0f);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(gauge->NeedleDraws(), draws + 1);

    gauge->SetPosition(5.5f);
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(gauge->NeedleDraws(), draws + 2);
    gauge->removeEventFilter(&counter);
}

TEST_F(GaugeTest, DialRebuiltOnlyBySettingsSizeOrPalette)
{
    Show(UnimeterSettings(), {385, 297});
    for (float v : {1.0f, 2.0f, 3.0f, 3.0f, 12.5f})
        gauge->SetPosition(v);
    QCoreApplication::processEvents();
    EXPECT_EQ(gauge->DialRebuilds(), 1);

    gauge->SetSettings(UnimeterSettings()); // equal settings
    gauge->SetPosition(4.0f);
    EXPECT_EQ(gauge->DialRebuilds(), 1);

    GaugeSettings other = UnimeterSettings();
    other.Caption = QStringLiteral("Amperios");
    gauge->SetSettings(other);
    gauge->SetPosition(4.5f);
    EXPECT_EQ(gauge->DialRebuilds(), 2);

    other.Font.setPixelSize(14);
    gauge->SetSettings(other);
    gauge->SetPosition(5.0f);
    EXPECT_EQ(gauge->DialRebuilds(), 3);

    gauge->setFixedSize(297, 225);
    QCoreApplication::processEvents();
    gauge->SetPosition(5.5f);
    EXPECT_EQ(gauge->DialRebuilds(), 4);
    // Drawn for the new size: the hub at its pivot, the margin along its right edge.
    const QImage resized = Grab();
    const GaugeGeometry g = ComputeGeometry(QSize(297, 225), other);
    EXPECT_EQ(resized.pixelColor(NeedleStart(g)), Red);
    EXPECT_TRUE(ColorNear(resized, QPointF(297 - 11, 112), Black));

    QPalette palette = gauge->palette();
    palette.setColor(QPalette::Dark, QColor(1, 2, 3));
    gauge->setPalette(palette);
    EXPECT_EQ(Grab().pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(gauge->DialRebuilds(), 5);
}

GaugeSettings WideNeedle()
{
    GaugeSettings s = QuadmeterSettings(2);
    s.ArrowWidth = 5;
    s.CenterRadius = 14;
    return s;
}

// Moving the needle restores only these boxes from the dial, so they must hold every pixel a
// needle touches.
TEST(NeedleBoxes, HoldEveryPixelOfTheNeedleAndHub)
{
    const struct {
        const char *name;
        GaugeSettings settings;
        QSize size;
    } rows[] = {
        {"unimeter", UnimeterSettings(), {385, 297}},
        {"quadmeter", QuadmeterSettings(0), {297, 209}},
        {"wide needle and hub", WideNeedle(), {305, 225}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (float v = -13.0f; v < 60.0f; v += 0.37f) {
            QImage drawn(row.size, QImage::Format_ARGB32);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            PaintNeedle(p, row.size, row.settings, v);
            p.end();
            QRegion covered;
            for (const QRect &box : NeedleBoxes(row.size, row.settings, v))
                covered += box;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qAlpha(drawn.pixel(x, y)) != 0) {
                        ASSERT_TRUE(covered.contains(QPoint(x, y))) << v << " at " << x << "," << y;
                    }
        }
    }
}

TEST_F(GaugeTest, MovedNeedleLooksLikeAFreshlyDrawnOne)
{
    const struct {
        const char *name;
        GaugeSettings settings;
        QSize size;
    } rows[] = {
        {"unimeter", UnimeterSettings(), {385, 297}},
        {"quadmeter", QuadmeterSettings(3), {297, 225}},
        {"wide needle and hub", WideNeedle(), {305, 225}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Show(row.settings, row.size);
        // Ending on the scale, and on a stop with other digits than before.
        for (float last : {6.5f, 36.0f}) {
            SCOPED_TRACE(last);
            for (float v : {3.0f, 3.1f, 11.9f, 0.0f, 54.9f, 13.0f, std::nanf(""), 24.0f, 3519.9f,
                            -2.0f, last})
                gauge->SetPosition(v);
            TA3nalogGauge fresh;
            fresh.SetSettings(row.settings);
            fresh.resize(row.size);
            fresh.SetPosition(last);
            const QImage expected = fresh.FrameImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(gauge->FrameImage().convertToFormat(QImage::Format_RGB32), expected);
            EXPECT_EQ(Grab(), expected); // and that is what the screen shows
        }
    }
}

TEST_F(GaugeTest, RangeEventsFollowTheLimits)
{
    Show(UnimeterSettings(), {385, 297}); // IndMinimum 1, IndMaximum 4
    int overMax = 0, overMin = 0;
    gauge->OnOverMax = [&] { ++overMax; };
    gauge->OnOverMin = [&] { ++overMin; };
    const struct {
        const char *name;
        float volts;
        int overMax, overMin; // running totals
    } rows[] = {
        {"inside the range", 2.0f, 0, 0},  {"on the maximum", 4.0f, 0, 0},
        {"above the maximum", 4.5f, 1, 0}, {"same value again", 4.5f, 1, 0},
        {"below the minimum", 0.5f, 1, 1}, {"on the minimum", 1.0f, 1, 1},
        {"far above", 54.9f, 2, 1},        {"negative", -3.0f, 2, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        gauge->SetPosition(row.volts);
        EXPECT_EQ(overMax, row.overMax);
        EXPECT_EQ(overMin, row.overMin);
    }
}

TEST_F(GaugeTest, ValuesWithoutADirectionShowTheHubOnly)
{
    Show(UnimeterSettings(), {385, 297});
    gauge->SetPosition(std::nanf(""));
    const int draws = gauge->NeedleDraws();
    gauge->SetPosition(std::nanf(""));
    EXPECT_EQ(gauge->NeedleDraws(), draws);
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(192, 277), Red);
    EXPECT_EQ(BoxOf(image, QRect(0, 0, 385, 277 - 9), Red), QRect());
    EXPECT_EQ(SignPixels(image, gauge->Settings()), 0);
}

// The extremes of a float have a direction: past the scale, so on a stop.
TEST_F(GaugeTest, ExtremeValuesRestOnTheStops)
{
    Show(UnimeterSettings(), {385, 297});
    const GaugeGeometry g = ComputeGeometry(gauge->size(), gauge->Settings());
    const float inf = std::numeric_limits<float>::infinity();
    for (float v :
         {inf, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -inf}) {
        SCOPED_TRACE(v);
        gauge->SetPosition(v);
        const QImage image = Grab();
        EXPECT_EQ(image.pixelColor(192, 277), Red);
        EXPECT_GE(ShareAlong(image, NeedleStart(g), NeedleEnd(g, v), Red), 0.99);
        EXPECT_GT(SignPixels(image, gauge->Settings()), 0);
    }
}

TEST_F(GaugeTest, TinyAndEmptySizesDrawWithoutFault)
{
    for (QSize size : {QSize(1, 1), QSize(15, 15), QSize(30, 400)}) {
        SCOPED_TRACE(size.width());
        Show(UnimeterSettings(), size);
        gauge->SetPosition(7.0f);
        // Still a gauge: its frame round the edge, and the hub wherever the pivot falls inside.
        const QImage image = Grab();
        if (size.width() > 1) {
            EXPECT_EQ(image.pixel(0, 0), gauge->palette().color(QPalette::Dark).rgb());
        }
        const QPoint pivot = NeedleStart(ComputeGeometry(size, gauge->Settings()));
        if (QRect(1, 1, size.width() - 2, size.height() - 2).contains(pivot)) {
            EXPECT_EQ(image.pixelColor(pivot), Red);
        }
    }
    TA3nalogGauge hidden;
    hidden.resize(0, 0);
    hidden.SetPosition(3.0f);
    EXPECT_TRUE(hidden.FrameImage().isNull());
}

} // namespace
} // namespace display::testing
