/*
 * Converts between pixels and the chart's moments and volts, each mapping linear and paired with
 * its inverse; the ranges must have a non-zero span.
 */
#include "trend/chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace trend
{

double XOfColumn(const PlotArea &area, int column)
{
    return area.left + column + 0.5;
}

double XOfTime(const PlotArea &area, const TimeRange &range, std::int64_t utcMilliseconds)
{
    return area.left + double(utcMilliseconds - range.from) * area.width / double(range.Span());
}

double YOfVolts(const PlotArea &area, const VoltsRange &range, double volts)
{
    // The first and last rows' centres are height - 1 apart; the minimum of 1 avoids dividing by
    // zero in VoltsAtY when there is a single row.
    const double rows = std::max(1, area.height - 1);
    return area.top + 0.5 + (range.high - volts) / range.Span() * rows;
}

std::int64_t TimeAtX(const PlotArea &area, const TimeRange &range, double x)
{
    return range.from +
           std::int64_t(std::llround((x - area.left) * double(range.Span()) / area.width));
}

double VoltsAtY(const PlotArea &area, const VoltsRange &range, double y)
{
    const double rows = std::max(1, area.height - 1);
    return range.high - (y - area.top - 0.5) / rows * range.Span();
}

} // namespace trend
