/*
 * Centres text in a label, with a floor on the left offset but none on the top one.
 */
#include "quadmeter/label_placement.h"

#include <algorithm>
#include <cmath>

namespace quadmeter
{

namespace
{
constexpr int MinimumLeft = 2;
}

QPoint LabelTextOrigin(QSize label, QSize text)
{
    const double x = std::trunc(label.width() / 2.0 - text.width() / 2.0);
    const double y = std::trunc(label.height() / 2.0 - text.height() / 2.0);
    // Label 20 wide, text 30: x is -5 and becomes 2.
    return {std::max(MinimumLeft, static_cast<int>(x)), static_cast<int>(y)};
}

} // namespace quadmeter
