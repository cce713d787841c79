#pragma once

#include <QRect>
#include <QSize>

namespace platform
{

// The trend window is not made narrower than this to keep clear of the meter.
inline constexpr int NarrowestTrendBeside = 480;

// Where the trend window first opens: beside the meter's window (its right, else its left) at
// the same height, so that neither hides the other. Where neither side has room for its whole
// width, it is narrowed to the roomier side; where even that side is narrower than
// NarrowestTrendBeside or the window's own narrowest (its controls' minimum), it takes that
// narrowest at the screen's edge on that side and covers as little of the meter as it can.
// Always on the screen's free area. Rectangles are frames, in screen pixels.
QRect TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen,
                 int trendNarrowest = 0);

} // namespace platform
