/*
 * Draws a gauge in two layers with any QPainter: PaintDial the still one, PaintNeedle the one that
 * moves with the value. LayOutNeedle works out beforehand what each needle drawing needs, and
 * PaintNeedle, RangeValueFor and NeedleBoxes all start from that layout. NeedleBoxes must cover
 * whatever PaintNeedle draws, so a change to one needs a matching change to the other, or traces
 * of old needles stay on the dial. The overloads that take a size make a new layout on every call.
 */
#include "display/dial_painter.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace display
{

namespace
{

constexpr int FrameWidth = 2;
constexpr double NeedlePiece = 16; // length of the needle covered by one box of its region
// Up to 64 x 16 = 1024 pixels the pieces stay within 16 pixels; a longer needle is still covered
// whole, by longer pieces.
constexpr int MaxNeedlePieces = 64;

QPen LinePen(const QColor &color, int width = 1)
{
    QPen pen(color, width);
    // Square caps: a tick covers both its end pixels.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Draws nested one-pixel rings. The top and left lines stop a pixel short, so the bottom and right
// lines own the shared corners: in a gauge 100 wide the outer top line covers columns 0 to 98 and
// the right line column 99.
void PaintFrame(QPainter &p, QSize size, const GaugeSettings &settings, const QPalette &palette)
{
    const int w = size.width();
    const int h = size.height();
    const bool sunk = settings.Options.testFlag(FaceOption::Show3D);
    const QColor topLeft = sunk ? palette.color(QPalette::Dark) : settings.MarginColor;
    const QColor bottomRight = sunk ? palette.color(QPalette::Light) : settings.MarginColor;
    for (int i = 0; i < FrameWidth; ++i) {
        const int l = i, t = i, r = w - 1 - i, b = h - 1 - i;
        p.fillRect(l, t, r - l, 1, topLeft);
        p.fillRect(l, t, 1, b - t, topLeft);
        p.fillRect(r, t, 1, b - t + 1, bottomRight);
        p.fillRect(l, b, r - l + 1, 1, bottomRight);
    }
}

} // namespace

QFont DialFont(const GaugeSettings &settings)
{
    QFont font = settings.Font;
    if (!settings.AntiAliased)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void PaintDial(QPainter &p, QSize size, const GaugeSettings &s, const QPalette &palette)
{
    const GaugeGeometry g = ComputeGeometry(size, s);
    const int w = size.width();
    const int h = size.height();
    const int m = s.Margin;
    p.setRenderHint(QPainter::Antialiasing, s.AntiAliased);
    p.setRenderHint(QPainter::TextAntialiasing, s.AntiAliased);

    p.fillRect(QRect(0, 0, w, h), s.FaceColor);
    if (s.Options.testFlag(FaceOption::ShowFrame))
        PaintFrame(p, size, s, palette);
    // With a width of 297 and a margin of 10 the rectangle is 276 wide; the pen covers one column
    // more, 10 to 286, which leaves ten on the right too.
    if (s.Options.testFlag(FaceOption::ShowMargin)) {
        p.setPen(LinePen(s.MarginColor));
        p.setBrush(Qt::NoBrush);
        // An outline with the same 10 px outside it on every side.
        p.drawRect(m, m, w - 2 * m - 1, h - 2 * m - 1);
    }

    const QFont font = DialFont(s);
    p.setFont(font);
    const QFontMetrics fm(font);
    if (s.Options.testFlag(FaceOption::ShowCaption) && !s.Caption.isEmpty()) {
        // The geometry gives the top of the text, while drawText wants its baseline, hence the
        // added ascent here and for the numbers.
        const QPoint at = CaptionTopLeft(g, fm.horizontalAdvance(s.Caption));
        p.setPen(s.CaptionColor);
        p.drawText(at.x(), at.y() + fm.ascent(), s.Caption);
    }
    if (s.Options.testFlag(FaceOption::ShowSubTicks)) {
        p.setPen(LinePen(s.TicksColor));
        for (const TickSegment &t : SubTickSegments(g, s))
            p.drawLine(t.inner, t.outer);
    }
    const auto mainTicks = MainTickSegments(g, s);
    const auto numbers = NumberAnchors(g, s);
    // Both lists hold NumberMainTicks + 1 entries, or none when that is zero or less, so one index
    // serves both.
    for (std::size_t i = 0; i < mainTicks.size(); ++i) {
        if (s.Options.testFlag(FaceOption::ShowMainTicks)) {
            p.setPen(LinePen(s.TicksColor));
            p.drawLine(mainTicks[i].inner, mainTicks[i].outer);
        }
        if (s.Options.testFlag(FaceOption::ShowValues)) {
            const NumberAnchor &a = numbers[i];
            const int tw = fm.horizontalAdvance(a.text);
            const QPoint at = NumberTopLeft(a, tw);
            // Clears the ticks already drawn beneath the number, which is why the sub ticks come
            // first.
            p.fillRect(QRect(at, QSize(tw, fm.height())), s.FaceColor);
            p.setPen(s.ValueColor);
            p.drawText(at.x(), at.y() + fm.ascent(), a.text);
        }
    }
}

// Even filled with the face colour the sign keeps its shape, as PaintNeedle outlines it in
// TicksColor.
QColor RangeSignFill(const GaugeSettings &s)
{
    const QColor wanted = s.RangeSignColor;
    if (wanted != s.ArrowColor && wanted != s.CenterColor)
        return wanted;
    // Whatever the settings say, the sign must not look like the needle.
    return s.TicksColor != s.ArrowColor && s.TicksColor != s.CenterColor ? s.TicksColor
                                                                         : s.FaceColor;
}

// Returns a reference into the layout, so it must not outlive it; the static empty polygon gives
// the other ranges something lasting to refer to.
const QPolygon &NeedleLayout::Sign(NeedleRange range) const
{
    static const QPolygon none;
    switch (range) {
    case NeedleRange::Over:
        return overSign;
    case NeedleRange::Under:
        return underSign;
    default:
        return none;
    }
}

// Holds for this size and these settings only. A sign comes out empty where the gauge has no room
// for it, and then neither sign nor digits are drawn.
NeedleLayout LayOutNeedle(QSize size, const GaugeSettings &settings)
{
    NeedleLayout layout;
    layout.size = size;
    layout.geometry = ComputeGeometry(size, settings);
    layout.overSign = RangeSign(layout.geometry, settings, size, NeedleRange::Over);
    layout.underSign = RangeSign(layout.geometry, settings, size, NeedleRange::Under);
    layout.font = DialFont(settings);
    return layout;
}

RangeValue RangeValueFor(const NeedleLayout &layout, const GaugeSettings &s, float value,
                         const GaugeReadout &readout)
{
    const NeedleRange range = PlaceNeedle(layout.geometry, value).range;
    const QPolygon &sign = layout.Sign(range);
    if (sign.isEmpty())
        return {};
    // The gauge's own caption names the input already.
    GaugeReadout digits = readout;
    digits.label.clear();
    RangeValue shown;
    shown.text = ReadoutText(digits, value);
    // The text with a pixel of the sign's fill round it, inside its outline.
    const QFontMetrics metrics(layout.font);
    const QSize box(metrics.horizontalAdvance(shown.text) + 6, metrics.height() + 2);
    // The box can be empty although the text is set, so callers test the box.
    shown.box = RangeValueBox(layout.geometry, s, layout.size, range, sign, box);
    return shown;
}

void PaintNeedle(QPainter &p, QSize size, const GaugeSettings &s, float value,
                 const GaugeReadout &readout)
{
    PaintNeedle(p, LayOutNeedle(size, s), s, value, readout);
}

void PaintNeedle(QPainter &p, const NeedleLayout &layout, const GaugeSettings &s, float value,
                 const GaugeReadout &readout)
{
    const GaugeGeometry &g = layout.geometry;
    p.setRenderHint(QPainter::Antialiasing, s.AntiAliased);
    p.setRenderHint(QPainter::TextAntialiasing, s.AntiAliased);
    const NeedlePlacement placement = PlaceNeedle(g, value);
    const QPolygon &sign = layout.Sign(placement.range);
    if (!sign.isEmpty()) {
        // Outlined like the ticks, so it reads on any face colour.
        p.setPen(LinePen(s.TicksColor));
        p.setBrush(RangeSignFill(s));
        p.drawPolygon(sign);
        const RangeValue shown = RangeValueFor(layout, s, value, readout);
        if (!shown.box.isEmpty()) {
            p.fillRect(shown.box, RangeSignFill(s));
            p.setBrush(Qt::NoBrush);
            // An outline covers one pixel more than its rectangle's width and height; shrunk by
            // one it stays inside the box that NeedleBoxes reports.
            p.drawRect(shown.box.adjusted(0, 0, -1, -1));
            p.setFont(layout.font);
            p.drawText(shown.box, Qt::AlignCenter, shown.text);
        }
    }
    // NeedleBoxes pads by the same width, including the minimum of 1.
    QPen pen(s.ArrowColor, std::max(1, s.ArrowWidth));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPoint pivot = NeedleStart(g);
    // A value that is not a number has no direction: show the hub only.
    if (!std::isnan(value))
        p.drawLine(pivot, NeedleEndAt(g, placement.angle));
    // Drawn last to cover the needle's root. The needle's pen is still set, so the rim is in
    // ArrowColor and reaches half a pen beyond CenterRadius.
    if (s.Options.testFlag(FaceOption::ShowCenter)) {
        p.setBrush(s.CenterColor);
        p.drawEllipse(pivot, s.CenterRadius, s.CenterRadius);
    }
}

} // namespace display

namespace display
{

std::vector<QRect> NeedleBoxes(QSize size, const GaugeSettings &s, float value,
                               const GaugeReadout &readout)
{
    return NeedleBoxes(LayOutNeedle(size, s), s, value, readout);
}

// For an ArrowWidth of 3 the pad is 3 / 2 + 2 = 3, and a hub of radius 10 gets a box 27 pixels
// square. For NaN only the hub's box is returned, as PaintNeedle draws nothing else.
std::vector<QRect> NeedleBoxes(const NeedleLayout &layout, const GaugeSettings &s, float value,
                               const GaugeReadout &readout)
{
    const GaugeGeometry &g = layout.geometry;
    const QPoint pivot = NeedleStart(g);
    // Half the pen, plus a pixel for rounding and caps.
    const int pad = std::max(1, s.ArrowWidth) / 2 + 2;
    const QRect widget(QPoint(0, 0), layout.size);
    std::vector<QRect> boxes;
    const auto add = [&](const QRect &box) {
        // Clipped because the dial has no pixels outside the widget to restore from; this also
        // drops the empty box of a value without room.
        const QRect inside = box & widget;
        if (!inside.isEmpty())
            boxes.push_back(inside);
    };
    if (s.Options.testFlag(FaceOption::ShowCenter)) {
        const int r = std::max(0, s.CenterRadius) + pad;
        add(QRect(pivot.x() - r, pivot.y() - r, 2 * r + 1, 2 * r + 1));
    }
    const NeedlePlacement placement = PlaceNeedle(g, value);
    const QPolygon &sign = layout.Sign(placement.range);
    if (!sign.isEmpty()) {
        add(sign.boundingRect().adjusted(-1, -1, 1, 1));
        add(RangeValueFor(layout, s, value, readout).box);
    }
    if (!std::isnan(value)) {
        const QPointF a = pivot;
        const QPointF b = NeedleEndAt(g, placement.angle);
        const double length = QLineF(a, b).length();
        // One box round a slanting needle would take in much of the dial, so it is cut up: a
        // length of 100 gives int(6.25) + 1 = 7 pieces of about 14 pixels.
        const int pieces = std::clamp(int(length / NeedlePiece) + 1, 1, MaxNeedlePieces);
        for (int i = 0; i < pieces; ++i) {
            const QPointF p0 = a + (b - a) * (double(i) / pieces);
            const QPointF p1 = a + (b - a) * (double(i + 1) / pieces);
            // Needles pointing left or up give negative sizes, hence normalized(). A level or
            // upright piece has no height or width until it is padded, so the padding must come
            // before the emptiness test in add.
            const QRect box = QRectF(p0, p1).normalized().toAlignedRect();
            add(box.adjusted(-pad, -pad, pad, pad));
        }
    }
    return boxes;
}

} // namespace display
