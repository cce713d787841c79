#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform
{

// Where the trend window first opens: beside the meter's window (its right, else its left) at
// the same height, so that neither hides the other; where neither side has room, as far right
// as the screen allows. Always on the screen's free area. Rectangles are frames, in screen
// pixels.
QPoint TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen);

} // namespace platform
