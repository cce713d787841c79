/*
 * Picks the trend window's opening rectangle by comparing the free strips right and left of the
 * meter, then clamps it to the screen.
 */
#include "platform/window/trend_placement.h"

#include <algorithm>

namespace platform
{

namespace
{

constexpr int Gap = 8;

} // namespace

QRect TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen)
{
    // QRect::right() is the last pixel inside: a meter at x 100, 300 wide, has right() 399, so the
    // trend starts at 408.
    const int rightStart = meter.right() + 1 + Gap;
    const int rightRoom = screen.right() + 1 - rightStart;
    const int leftRoom = meter.left() - Gap - screen.left();
    int x = 0;
    int width = trend.width();
    if (width <= rightRoom) {
        x = rightStart;
    } else if (width <= leftRoom) {
        x = meter.left() - Gap - width;
    } else if (std::max(rightRoom, leftRoom) >= NarrowestTrendBeside) {
        width = std::max(rightRoom, leftRoom);
        x = rightRoom >= leftRoom ? rightStart : screen.left();
    } else {
        x = screen.right() + 1 - width;
    }
    // A trend wider than the screen keeps its left edge visible.
    x = std::max(x, screen.left());
    const int y =
        std::max(std::min(meter.top(), screen.bottom() + 1 - trend.height()), screen.top());
    return {x, y, width, trend.height()};
}

} // namespace platform
