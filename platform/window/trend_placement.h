#pragma once

#include <QRect>
#include <QSize>

namespace platform
{

// A trend window narrower than this is no longer worth keeping clear of the meter.
inline constexpr int NarrowestTrendBeside = 480;

// Where the trend window first opens: beside the meter's window (its right, else its left) at
// the same height, so that neither hides the other. Where neither side has room for its whole
// width, it is narrowed to the roomier side as long as that leaves NarrowestTrendBeside; only
// then does it go as far right as the screen allows, over the meter. Always on the screen's free
// area. Rectangles are frames, in screen pixels.
QRect TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen);

} // namespace platform
