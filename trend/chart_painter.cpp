/*
 * Lays out a strip chart for a given size and paints it in two parts, the surroundings and the
 * plot area, from one Layout. plotLayout fixes the margins and the volts ticks, and LayoutOf adds
 * the time ticks and labels. Painting reads these numbers back, so a Layout has to come from the
 * same size and content it is painted with. Each visible curve is decimated to pixel columns and
 * walked by traceCurve, which feeds one of two sinks: ColumnRaster, writing straight into an
 * image's pixels, or ClippedLines, collecting polylines for drawCurve. drawsIntoPixels decides
 * between them.
 */
#include "trend/chart_painter.h"

#include "core/reading.h"
#include "trend/axis_ticks.h"
#include "trend/column_raster.h"
#include "trend/decimation.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trend
{

namespace
{

constexpr int TickLength = 5;
constexpr int Gap = 6;
constexpr int VoltsTickSpacing = 36; // pixels between volts ticks, at least
constexpr int TimeLabelSpacing = 28; // pixels between time labels, at least
const QColor Background(255, 255, 255);
const QColor GridColour(226, 226, 226);
const QColor FrameColour(110, 110, 110);
const QColor TextColour(0, 0, 0);

// Builds polylines kept inside a rectangle (Liang-Barsky), starting a new one only where the
// line left the rectangle or was broken.
class ClippedLines
{
  public:
    explicit ClippedLines(const QRectF &clip) : clip_(clip) {}

    // Only records the start. A polyline is opened when LineTo has a segment to show, so a move
    // with nothing after it leaves no trace.
    void MoveTo(QPointF p)
    {
        from_ = p;
        penDown_ = true;
        connected_ = false;
    }
    void LineTo(QPointF p)
    {
        // Without a start there is no segment yet, so the point only becomes one. traceCurve
        // relies on this when a curve has nothing but a reading after the range.
        if (!penDown_) {
            MoveTo(p);
            return;
        }
        QPointF a = from_, b = p;
        // The next segment starts at the point as given, not at its clipped end; otherwise a line
        // coming back into the rectangle would have the wrong slope.
        from_ = p;
        if (!(inside(a) && inside(b)) && !clip(a, b)) {
            connected_ = false;
            return;
        }
        // The open polyline is extended only if this segment begins exactly where it ended. After
        // a move, a miss or a clipped end a new one is opened.
        if (!connected_ || a.x() != last_.x() || a.y() != last_.y())
            lines_.emplace_back(QPolygonF{a});
        lines_.back() << b;
        last_ = b;
        // A clipped end means the line left the rectangle: what follows starts afresh.
        connected_ = b.x() == p.x() && b.y() == p.y();
    }
    void MoveTo(double x, double y) { MoveTo(QPointF(x, y)); }
    void LineTo(double x, double y) { LineTo(QPointF(x, y)); }
    std::vector<QPolygonF> Take() { return std::move(lines_); }

  private:
    // Points exactly on an edge count as inside, so a line running along the border is kept.
    bool inside(QPointF p) const
    {
        return p.x() >= clip_.left() && p.x() <= clip_.right() && p.y() >= clip_.top() &&
               p.y() <= clip_.bottom();
    }
    // Cuts the segment in place, or returns false and leaves it alone if no part is inside. t0 and
    // t1 bound the part kept, as fractions of the way from a to b: for x from -10 to 30 in a
    // rectangle from 0 to 20, the left edge gives t0 = 0.25 and the right edge t1 = 0.75, so x
    // then runs from 0 to 20.
    bool clip(QPointF &a, QPointF &b) const
    {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        double t0 = 0.0, t1 = 1.0;
        const auto edge = [&](double p, double q) {
            // Parallel to this edge there is no crossing to compute: the whole segment is on the
            // inner side or the whole of it is out.
            if (p == 0.0)
                return q >= 0.0;
            const double t = q / p;
            // A negative p means the segment enters across this edge, which can only raise t0; a
            // positive one means it leaves, which can only lower t1. Once the two would pass each
            // other, nothing is left.
            if (p < 0.0) {
                if (t > t1)
                    return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0)
                    return false;
                t1 = std::min(t1, t);
            }
            return true;
        };
        if (!edge(-dx, a.x() - clip_.left()) || !edge(dx, clip_.right() - a.x()) ||
            !edge(-dy, a.y() - clip_.top()) || !edge(dy, clip_.bottom() - a.y()))
            return false;
        const QPointF start = a;
        // An end that needs no cut keeps its exact value, because LineTo compares it with the
        // original point to tell whether the line left the rectangle.
        if (t1 < 1.0)
            b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
        if (t0 > 0.0)
            a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
        return true;
    }

    QRectF clip_;
    std::vector<QPolygonF> lines_;
    QPointF from_;
    QPointF last_;
    bool penDown_ = false;
    bool connected_ = false;
};

// The decimated curve as a line: every reading at its column's centre (the readings just
// outside the range too), each column from its first reading through its extremes to its last,
// a dot for a reading alone between two gaps. `Sink` takes MoveTo and LineTo.
template <typename Sink>
void traceCurve(const DecimatedCurve &d, const PlotArea &area, const TimeRange &time,
                const VoltsRange &volts, Sink &sink)
{
    const auto y = [&](std::uint16_t raw) { return YOfVolts(area, volts, VoltsOfRaw(raw)); };
    const auto x = [&](std::int64_t t) { return XOfColumn(area, ColumnOf(time, area.width, t)); };
    // Says whether the sink has been given a point yet. A column marked as joined still begins
    // with a move when nothing came before it.
    bool started = false;
    QPointF at;
    const auto lineTo = [&](QPointF p) {
        // Repeated points are dropped: a joined column with a single reading has the same first,
        // extremes and last, and adds one step instead of four.
        if (p != at)
            sink.LineTo(p.x(), p.y());
        at = p;
    };
    if (d.before) {
        at = {x(d.before->utcMilliseconds), y(d.before->raw)};
        sink.MoveTo(at.x(), at.y());
        started = true;
    }
    for (std::size_t i = 0; i < d.columns.size(); ++i) {
        const DecimatedColumn &c = d.columns[i];
        const double cx = XOfColumn(area, c.x);
        const bool joined = started && c.joined;
        // The last column has no successor, so a reading after the range counts as joined to it.
        const bool joinedAfter =
            i + 1 < d.columns.size() ? d.columns[i + 1].joined : d.after.has_value();
        // Equal extremes put the whole column at one level, which without neighbours would give a
        // move and no line. The dot is one pixel tall: a level at y = 40 runs from 39.5 to 40.5.
        if (!joined && !joinedAfter && c.earlier == c.later) {
            // A reading on its own, between two gaps: a dot.
            sink.MoveTo(cx, y(c.first) - 0.5);
            sink.LineTo(cx, y(c.first) + 0.5);
            at = {cx, y(c.first) + 0.5};
        } else {
            if (joined) {
                lineTo({cx, y(c.first)});
            } else {
                at = {cx, y(c.first)};
                sink.MoveTo(at.x(), at.y());
            }
            lineTo({cx, y(c.earlier)});
            lineTo({cx, y(c.later)});
            lineTo({cx, y(c.last)});
        }
        started = true;
    }
    if (d.after)
        lineTo({x(d.after->utcMilliseconds), y(d.after->raw)});
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

QColor ChartPainter::BackgroundColour()
{
    return Background;
}

// The order of the steps matters: title and legend give the plot's height, the height gives the
// volts ticks, and the widest tick label gives the left margin.
ChartPainter::Layout ChartPainter::plotLayout(QSize size, const ChartContent &content) const
{
    Layout l;
    const QFontMetrics fm(font_);
    l.lineHeight = fm.height();
    if (!content.title.isEmpty())
        l.titleHeight = l.lineHeight + Gap;
    const bool anyLegend =
        content.legend && std::any_of(content.curves.begin(), content.curves.end(),
                                      [](const auto &c) { return c.visible; });
    if (anyLegend)
        l.legendHeight = l.lineHeight + Gap;

    // Half a line is kept free above the plot because a volts label is centred on its tick, which
    // may sit on the upper edge. With a line height of 16 and no title or legend, top is 6 + 8 =
    // 14 and bottom is 5 + 6 + 32 + 6 = 49.
    const int top = Gap + l.titleHeight + l.legendHeight + l.lineHeight / 2;
    const int bottom = TickLength + Gap + 2 * l.lineHeight + Gap;
    // At least 1, so a picture smaller than its margins still has a plot. With the margins 14 and
    // 49, a picture 300 high leaves 237, and 237 / 36 + 1 passes 7 to VoltsTicks.
    const int height = std::max(1, size.height() - top - bottom);
    l.voltsTicks =
        VoltsTicks(content.volts, std::max(2, height / VoltsTickSpacing + 1), l.voltsStep);
    int labelWidth = 0;
    for (const double v : l.voltsTicks)
        labelWidth = std::max(
            labelWidth,
            fm.horizontalAdvance(text(VoltsTickText(v, l.voltsStep, core::DecimalSeparator()))));
    const int left = Gap + l.lineHeight + Gap + labelWidth + TickLength + 2;
    // A time label is centred on its tick, so one at the right edge needs half its width beyond
    // the plot. A text with milliseconds is measured whatever the step, so the plot does not
    // change width when the step does.
    const int right = fm.horizontalAdvance(QStringLiteral("00:00:00.000")) / 2 + Gap;
    const int width = std::max(1, size.width() - left - right);
    l.plot = {left, top, width, height};
    return l;
}

ChartPainter::Layout ChartPainter::LayoutOf(QSize size, const ChartContent &content) const
{
    Layout l = plotLayout(size, content);
    const QFontMetrics fm(font_);
    const int width = l.plot.width;
    // As many time labels as fit with room between them, for the widest label at that step.
    int maxTicks =
        std::max(2, width / (fm.horizontalAdvance(QStringLiteral("00:00")) + TimeLabelSpacing));
    // The first guess assumes labels as short as 00:00, but those of the chosen step may be
    // longer, so the count drops until they fit. If a span of 9 s got a step of 1000 ms and labels
    // 48 wide, 10 labels would need 10 * 76 = 760 pixels, too many for a plot 600 wide, and a
    // lower count is tried. At 2 the loop ends whether they fit or not.
    for (;;) {
        l.timeStep = TimeStep(content.time, maxTicks);
        std::string widest = TimeTickText(0, 0, l.timeStep);
        // Each character becomes a digit, separators included, so the measure does not depend on
        // the time a label shows.
        std::fill(widest.begin(), widest.end(), '0');
        const std::int64_t labels = content.time.Span() / l.timeStep + 1;
        if (maxTicks <= 2 ||
            labels * (fm.horizontalAdvance(text(widest)) + TimeLabelSpacing) <= width)
            break;
        --maxTicks;
    }
    l.timeTicks = TimeTicks(content.time, content.utcOffsetAt, l.timeStep);
    // Far enough left that the first label is kept.
    double previousRight = -1e9;
    for (const TimeTick &t : l.timeTicks) {
        // The middle of the pixel column the moment falls in: 100.7 gives 100.5. Tick marks and
        // grid lines take the same floor, which keeps all three in line.
        const double x = std::floor(XOfTime(l.plot, content.time, t.utcMilliseconds)) + 0.5;
        QString label = text(TimeTickText(t.utcMilliseconds, t.utcOffsetMinutes, l.timeStep));
        const int w = fm.horizontalAdvance(label);
        // Only the label is left out; its tick stays in timeTicks and is drawn. With labels 40
        // wide, one at 100.5 ends at 120.5, and one at 140.5 would start there, short of the 126.5
        // required.
        if (x - w / 2.0 < previousRight + Gap)
            continue;
        previousRight = x + w / 2.0;
        l.timeLabels.push_back({x, std::move(label)});
    }
    return l;
}

void ChartPainter::drawCurve(QPainter &p, const std::vector<QPolygonF> &lines,
                             const QColor &colour) const
{
    const int device = p.device() ? p.device()->devType() : QInternal::UnknownDevice;
    const bool raster =
        device == QInternal::Image || device == QInternal::Pixmap || device == QInternal::Widget;
    if (!raster) {
        // A vector picture keeps the width as a number, and the curve as one path.
        QPen pen(colour, lineWidth_);
        // A flat cap adds no length, so a line cut at the plot's edge is not extended past the
        // cut.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(PathOf(lines));
        return;
    }
    // On pixels, hairline polylines: the one line the rasterizer draws without building an
    // outline of the whole curve.
    if (lineWidth_ <= 1.0) {
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform, so widths below 1 come
        // out as one pixel too.
        p.setPen(QPen(colour, 0.0));
        for (const QPolygonF &line : lines)
            p.drawPolyline(line);
        return;
    }
    drawWideLines(p, lines, colour);
}

void ChartPainter::drawWideLines(QPainter &p, const std::vector<QPolygonF> &lines,
                                 const QColor &colour) const
{
    // A wider line has the same width at every slope: a real pen. Drawn as separate segments
    // with square caps (which close the joins), it takes the rasterizer's own path for wide
    // lines; a polyline of a noisy day, stroked as outlines with round joins, takes seconds.
    QPen pen(colour, lineWidth_);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    std::vector<QLineF> segments;
    // Segments are taken within one polyline at a time, so the gaps between polylines stay open.
    for (const QPolygonF &line : lines)
        for (qsizetype i = 1; i < line.size(); ++i)
            segments.emplace_back(line[i - 1], line[i]);
    p.drawLines(segments.data(), int(segments.size()));
}

// Stops at plotLayout, so no time labels are measured.
PlotArea ChartPainter::Plot(QSize size, const ChartContent &content) const
{
    return plotLayout(size, content).plot;
}

std::vector<TimeLabel> ChartPainter::TimeLabels(QSize size, const ChartContent &content) const
{
    return LayoutOf(size, content).timeLabels;
}

QPainterPath ChartPainter::PathOf(const std::vector<QPolygonF> &lines)
{
    QPainterPath path;
    // Each polygon opens its own subpath, so the curve's breaks survive in the single path.
    for (const QPolygonF &line : lines)
        path.addPolygon(line);
    return path;
}

std::vector<QPolygonF> ChartPainter::CurveLines(const CurveReadings &curve, const PlotArea &area,
                                                const TimeRange &time, const VoltsRange &volts)
{
    // traceCurve also passes on the readings just outside the range; this clip is what keeps their
    // segments inside the plot.
    ClippedLines lines(QRectF(area.left, area.top, area.width, area.height));
    traceCurve(Decimate(curve, time, area.width, GapThreshold(curve)), area, time, volts, lines);
    return lines.Take();
}

bool ChartPainter::drawsIntoPixels(const QPainter &p) const
{
    // Only where a column of the plot is one pixel of the image and nothing blends.
    if (lineWidth_ != 1.0 || p.testRenderHint(QPainter::Antialiasing) || p.hasClipping() ||
        !p.device() || p.device()->devType() != QInternal::Image ||
        !p.deviceTransform().isIdentity())
        return false;
    const auto *image = static_cast<const QImage *>(p.device());
    // Both formats hold one 32-bit word per pixel, as PaintPlot's stride assumes, and an opaque
    // colour is the same word in either, so it can be written without conversion.
    return image->format() == QImage::Format_RGB32 ||
           image->format() == QImage::Format_ARGB32_Premultiplied;
}

void ChartPainter::Paint(QPainter &p, QSize size, const ChartContent &content) const
{
    Paint(p, LayoutOf(size, content), size, content);
}

void ChartPainter::Paint(QPainter &p, const Layout &l, QSize size,
                         const ChartContent &content) const
{
    PaintSurroundings(p, l, size, content);
    PaintPlot(p, l, content);
}

void ChartPainter::PaintSurroundings(QPainter &p, const Layout &l, QSize size,
                                     const ChartContent &content) const
{
    const PlotArea &a = l.plot;
    const QFontMetrics fm(font_);
    p.save();
    p.setFont(font_);
    const int bottom = a.top + a.height;
    // The background around the plot area, which keeps its own.
    p.fillRect(QRect(0, 0, size.width(), a.top), Background);
    p.fillRect(QRect(0, bottom, size.width(), size.height() - bottom), Background);
    p.fillRect(QRect(0, a.top, a.left, a.height), Background);
    p.fillRect(QRect(a.left + a.width, a.top, size.width() - a.left - a.width, a.height),
               Background);

    // Title and legend.
    int y = Gap;
    if (!content.title.isEmpty()) {
        // The title is shortened with the bold font's own metrics, since its widths differ from
        // the plain font's.
        QFont bold = font_;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(TextColour);
        p.drawText(
            QRect(0, y, size.width(), l.lineHeight), Qt::AlignCenter,
            QFontMetrics(bold).elidedText(content.title, Qt::ElideMiddle, size.width() - 2 * Gap));
        // fm measures the plain font, so the legend has to be drawn in it again.
        p.setFont(font_);
        y += l.titleHeight;
    }
    if (l.legendHeight > 0) {
        constexpr int Sample = 22;
        int width = 0;
        // The widths are summed first so the row can be centred, and the drawing loop has to
        // advance x by the same amounts. Two names 40 wide take 2 * (22 + 4 + 40 + 12) = 156, so
        // in a plot 600 wide the row starts 222 from its left edge.
        for (const CurveLook &c : content.curves)
            if (c.visible)
                width += Sample + 4 + fm.horizontalAdvance(c.name) + 2 * Gap;
        int x = a.left + (a.width - width) / 2;
        for (const CurveLook &c : content.curves) {
            if (!c.visible)
                continue;
            p.setPen(QPen(c.colour, 2));
            p.drawLine(QPointF(x, y + l.lineHeight / 2.0),
                       QPointF(x + Sample, y + l.lineHeight / 2.0));
            p.setPen(TextColour);
            x += Sample + 4;
            p.drawText(QRect(x, y, fm.horizontalAdvance(c.name) + 1, l.lineHeight),
                       Qt::AlignVCenter | Qt::AlignLeft, c.name);
            x += fm.horizontalAdvance(c.name) + 2 * Gap;
        }
    }

    // Frame, ticks and labels.
    p.setPen(QPen(FrameColour, 0));
    // The frame lies on the pixels just outside the plot, which PaintPlot does not fill. For left
    // 60 and width 600 its sides are at 59.5 and 660.5, while the plot has columns 60 to 659.
    p.drawRect(QRectF(a.left - 0.5, a.top - 0.5, a.width + 1.0, a.height + 1.0));
    for (const double v : l.voltsTicks) {
        const double yy = YOfVolts(a, content.volts, v);
        p.setPen(QPen(FrameColour, 0));
        p.drawLine(QPointF(a.left - 1 - TickLength, yy), QPointF(a.left - 1, yy));
        p.setPen(TextColour);
        // The text ends at a.left - 8, two pixels short of the tick mark, which starts at a.left -
        // 6.
        p.drawText(QRectF(0, yy - l.lineHeight / 2.0, a.left - TickLength - 3, l.lineHeight),
                   Qt::AlignRight | Qt::AlignVCenter,
                   text(VoltsTickText(v, l.voltsStep, core::DecimalSeparator())));
    }
    p.setPen(QPen(FrameColour, 0));
    for (const TimeTick &t : l.timeTicks) {
        const double xx = std::floor(XOfTime(a, content.time, t.utcMilliseconds)) + 0.5;
        p.drawLine(QPointF(xx, bottom), QPointF(xx, bottom + TickLength));
    }
    p.setPen(TextColour);
    for (const TimeLabel &label : l.timeLabels) {
        const int w = fm.horizontalAdvance(label.text);
        p.drawText(QRectF(label.x - w / 2.0 - 1, bottom + TickLength + 2, w + 2, l.lineHeight),
                   Qt::AlignCenter, label.text);
    }

    // Axis titles: volts up the left side, the local time (and its dates) below.
    const std::string firstDay =
        LocalDateText(content.time.from, content.utcOffsetAt(content.time.from));
    const std::string lastDay =
        LocalDateText(content.time.to, content.utcOffsetAt(content.time.to));
    // Each end is dated with its own UTC offset, as the offset can change within the range. Two
    // dates appear only when they differ.
    const QString days = firstDay == lastDay
                             ? text(firstDay)
                             : text(firstDay) + QStringLiteral(" \u2013 ") + text(lastDay);
    p.drawText(QRect(a.left, bottom + TickLength + 2 + l.lineHeight + 2, a.width, l.lineHeight),
               Qt::AlignCenter,
               QCoreApplication::translate("trend::ChartPainter", "Hora local (%1)").arg(days));
    // After the turn, x runs up the picture and y to the right, so the text is centred along the
    // plot's height and fills the strip one line wide that plotLayout kept at the left.
    p.save();
    p.translate(Gap, a.top + a.height / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-a.height / 2.0, 0, a.height, l.lineHeight), Qt::AlignCenter,
               QCoreApplication::translate("trend::ChartPainter", "Voltios"));
    p.restore();
    p.restore();
}

void ChartPainter::PaintPlot(QPainter &p, const Layout &l, const ChartContent &content,
                             int fromColumn) const
{
    const PlotArea &a = l.plot;
    // A value equal to a.width gives an empty rectangle, and the method returns before it touches
    // the painter.
    fromColumn = std::clamp(fromColumn, 0, a.width);
    const QRect columns(a.left + fromColumn, a.top, a.width - fromColumn, a.height);
    if (columns.isEmpty())
        return;
    p.save();
    p.setFont(font_);
    p.fillRect(columns, Background);
    // Level and upright one-pixel lines as rectangles: filled spans, much cheaper on pixels
    // than lines through the stroker.
    for (const double v : l.voltsTicks)
        p.fillRect(
            QRectF(columns.left(), std::floor(YOfVolts(a, content.volts, v)), columns.width(), 1.0),
            GridColour);
    for (const TimeTick &tick : l.timeTicks) {
        const std::int64_t t = tick.utcMilliseconds;
        const double x = std::floor(XOfTime(a, content.time, t));
        // Ticks left of fromColumn are skipped too, as their columns are to stay as they are.
        if (x >= columns.left() && x < a.left + a.width) // a tick at the range's end: the frame
            p.fillRect(QRectF(x, a.top, 1.0, a.height), GridColour);
    }

    // The curves.
    bool anyReading = false;
    if (content.store) {
        p.setBrush(Qt::NoBrush);
        const bool pixels = drawsIntoPixels(p);
        // The polylines span the whole width, so a clip keeps them off the columns before
        // fromColumn. The pixel way needs none, since its raster gets columns.left() as its own
        // limit.
        if (!pixels && fromColumn > 0)
            p.setClipRect(columns);
        // Curves and looks are paired by index, and the shorter list ends the loop.
        for (int i = 0; i < content.store->Curves() && i < int(content.curves.size()); ++i) {
            const CurveLook &look = content.curves[std::size_t(i)];
            const CurveReadings &curve = content.store->Curve(i);
            // Counted before the visibility test, so readings in a hidden curve still keep the
            // empty text away.
            anyReading = anyReading || !curve.Empty();
            if (!look.visible || curve.Empty())
                continue;
            if (pixels) {
                auto *image = static_cast<QImage *>(p.device());
                // bytesPerLine / 4 turns a row's length from bytes into pixels. The right and
                // bottom limits are exclusive, and the forced alpha makes the colour opaque.
                ColumnRaster raster(reinterpret_cast<std::uint32_t *>(image->bits()),
                                    image->bytesPerLine() / 4,
                                    {columns.left(), a.top, a.left + a.width, a.top + a.height},
                                    look.colour.rgba() | 0xFF000000u);
                // Decimated over the full range and width even when only the last columns are
                // wanted, so that a column gets the same readings, and so the same pixels, as in a
                // full redraw.
                traceCurve(Decimate(curve, content.time, a.width, GapThreshold(curve)), a,
                           content.time, content.volts, raster);
            } else {
                drawCurve(p, CurveLines(curve, a, content.time, content.volts), look.colour);
            }
        }
    }
    // The text is centred on the whole plot, so drawing it in a partial repaint would reach into
    // the columns to be kept.
    if (!anyReading && !content.emptyText.isEmpty() && fromColumn == 0) {
        p.setPen(FrameColour);
        p.drawText(QRect(a.left, a.top, a.width, a.height), Qt::AlignCenter, content.emptyText);
    }
    p.restore();
}

} // namespace trend
