#include "platform/window/trend_placement.h"

#include <algorithm>

namespace platform
{

namespace
{

constexpr int Gap = 8;

} // namespace

QPoint TrendPlace(const QRect &meter, const QSize &trend, const QRect &screen)
{
    int x = meter.right() + 1 + Gap;
    if (x + trend.width() > screen.right() + 1) {
        const int left = meter.left() - Gap - trend.width();
        x = left >= screen.left() ? left : screen.right() + 1 - trend.width();
    }
    x = std::max(x, screen.left());
    const int y =
        std::max(std::min(meter.top(), screen.bottom() + 1 - trend.height()), screen.top());
    return {x, y};
}

} // namespace platform
