#pragma once

#include "trend/chart_view.h"

#include <cstdint>

namespace trend
{

// The plot area in pixels: columns left..left+width-1, rows top..top+height-1.
struct PlotArea {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool operator==(const PlotArea &) const = default;
};

// Volts of a raw reading on the 55 V input scale: exactly what the meter shows for it
// (reading * 55 / 1024), as a double for drawing.
constexpr double VoltsOfRaw(std::uint16_t raw)
{
    return double(raw) * 55.0 / 1024.0;
}

// Where things go on the plot, at pixel centres: column k's centre is left + k + 0.5, the top of
// the volts range falls on the first row's centre and its bottom on the last row's.
double XOfColumn(const PlotArea &area, int column);
double XOfTime(const PlotArea &area, const TimeRange &range, std::int64_t utcMilliseconds);
double YOfVolts(const PlotArea &area, const VoltsRange &range, double volts);

// And back, for the mouse: the moment at a horizontal position, the volts at a vertical one.
std::int64_t TimeAtX(const PlotArea &area, const TimeRange &range, double x);
double VoltsAtY(const PlotArea &area, const VoltsRange &range, double y);

} // namespace trend
