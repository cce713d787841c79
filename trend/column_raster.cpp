/*
 * Draws line segments into 32-bit pixels one column at a time. LineTo hands each stretch to
 * segment, which cuts it into one piece per column, and run fills the rows that piece touches, so
 * a steep line has no holes.
 */
#include "trend/column_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trend
{

void ColumnRaster::LineTo(double x, double y)
{
    if (penDown_)
        segment(x_, y_, x, y);
    MoveTo(x, y);
}

void ColumnRaster::segment(double x0, double y0, double x1, double y1) const
{
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x1 < clip_.left || x0 >= clip_.right)
        return;
    // The columns whose span [j, j+1) the segment meets; an end exactly on a column's left edge
    // belongs to that column only when the segment is upright there.
    const double firstColumn = std::floor(x0);
    double lastColumn = std::floor(x1);
    if (x1 > x0 && lastColumn == x1)
        lastColumn -= 1.0;
    // Limited while still a double, so a far-off end cannot overflow the int.
    const int from = int(std::max(firstColumn, double(clip_.left)));
    const int to = int(std::min(lastColumn, double(clip_.right - 1)));
    if (x1 == x0) {
        if (from <= to)
            run(from, y0, y1);
        return;
    }
    const double slope = (y1 - y0) / (x1 - x0);
    // From (10.5, 20) to (12.5, 24) the slope is 2, and columns 10, 11 and 12 get 20 to 21, 21 to
    // 23 and 23 to 24. Each piece is computed from the segment's own ends, not from the clip, so a
    // partial redraw gives the same pixels.
    for (int j = from; j <= to; ++j) {
        const double xa = std::max(x0, double(j));
        const double xb = std::min(x1, double(j) + 1.0);
        run(j, xa == x0 ? y0 : y0 + (xa - x0) * slope, xb == x1 ? y1 : y0 + (xb - x0) * slope);
    }
}

void ColumnRaster::run(int column, double ya, double yb) const
{
    const double low = std::min(ya, yb), high = std::max(ya, yb);
    if (high < clip_.top || low >= clip_.bottom)
        return;
    const int first = int(std::max(std::floor(low), double(clip_.top)));
    const int last = int(std::min(std::floor(high), double(clip_.bottom - 1)));
    std::uint32_t *pixel = bits_ + std::ptrdiff_t(first) * stride_ + column;
    for (int r = first; r <= last; ++r, pixel += stride_)
        *pixel = colour_;
}

} // namespace trend
