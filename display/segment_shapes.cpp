#include "display/segment_shapes.h"

#include <QLineF>

namespace display
{

namespace
{

// Designed on a 60 x 85 cell; drawn scaled to the real one.
constexpr double DesignWidth = 60;
constexpr double DesignHeight = 85;
constexpr double Left = 9, Right = 43, Top = 8, Middle = 42.5, Bottom = 77;
constexpr double Thickness = 8;
constexpr double Gap = 1.5; // keeps neighbouring segments apart at the joints

struct CentreLine {
    double x0, y0, x1, y1;
};

// The one description of the segments: their centre lines, in bit order.
constexpr std::array<CentreLine, 7> centreLines{{
    {Left, Top, Right, Top},        // top
    {Right, Top, Right, Middle},    // upper right
    {Right, Middle, Right, Bottom}, // lower right
    {Left, Bottom, Right, Bottom},  // bottom
    {Left, Middle, Left, Bottom},   // lower left
    {Left, Top, Left, Middle},      // upper left
    {Left, Middle, Right, Middle},  // middle
}};

constexpr CentreLine pointSquare{Right + 5, Bottom - Thickness / 2, Right + 5 + Thickness,
                                 Bottom + Thickness / 2};

// A pointed bar along a centre line.
QPolygonF Bar(const CentreLine &c)
{
    const QPointF p0(c.x0, c.y0), p1(c.x1, c.y1);
    const QLineF line(p0, p1);
    const QPointF d = (p1 - p0) / line.length();
    const QPointF n(-d.y(), d.x());
    const double h = Thickness / 2;
    return QPolygonF{{p0 + d * Gap, p0 + d * (Gap + h) + n * h, p1 - d * (Gap + h) + n * h,
                      p1 - d * Gap, p1 - d * (Gap + h) - n * h, p0 + d * (Gap + h) - n * h}};
}

QPointF Scaled(const QRectF &cell, QPointF p)
{
    return {cell.left() + p.x() * cell.width() / DesignWidth,
            cell.top() + p.y() * cell.height() / DesignHeight};
}

} // namespace

std::array<QPolygonF, 7> SegmentPolygons(const QRectF &cell)
{
    std::array<QPolygonF, 7> out;
    for (std::size_t i = 0; i < centreLines.size(); ++i) {
        out[i] = Bar(centreLines[i]);
        for (QPointF &p : out[i])
            p = Scaled(cell, p);
    }
    return out;
}

QRectF PointRect(const QRectF &cell)
{
    return {Scaled(cell, {pointSquare.x0, pointSquare.y0}),
            Scaled(cell, {pointSquare.x1, pointSquare.y1})};
}

} // namespace display
