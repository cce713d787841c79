#include "window/trend_placement.h"

#include <algorithm>

namespace platform
{

namespace
{

constexpr int Gap = 8;

} // namespace

QRect TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen, int trendNarrowest)
{
    const int rightStart = meter.right() + 1 + Gap;
    const int rightRoom = screen.right() + 1 - rightStart;
    const int leftRoom = meter.left() - Gap - screen.left();
    int x = 0;
    int width = trend.width();
    if (width <= rightRoom) {
        x = rightStart;
    } else if (width <= leftRoom) {
        x = meter.left() - Gap - width;
    } else {
        // Narrowed to the roomier side; a side too narrow even for that gets the narrowest
        // window, which then covers as little of the meter as it can.
        const bool right = rightRoom >= leftRoom;
        const int narrowest = std::max(NarrowestTrendBeside, trendNarrowest);
        width = std::min(
            {trend.width(), screen.width(), std::max(std::max(rightRoom, leftRoom), narrowest)});
        x = right ? screen.right() + 1 - width : screen.left();
    }
    x = std::max(x, screen.left());
    const int y =
        std::max(std::min(meter.top(), screen.bottom() + 1 - trend.height()), screen.top());
    return {x, y, width, trend.height()};
}

} // namespace platform
