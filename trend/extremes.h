#pragma once

#include <cstdint>

namespace trend
{

// The lowest and highest raw reading of a run of readings, and which of the two came first:
// what a pixel column of the chart needs to draw its stretch of the curve in the right order.
struct Extremes {
    std::uint16_t min = 0xFFFF;
    std::uint16_t max = 0;
    bool minFirst = true;

    constexpr bool Empty() const { return min > max; }

    // The run extended by one later reading. On a tie the earlier reading keeps its place.
    constexpr void Append(std::uint16_t raw)
    {
        if (min > max) {
            min = max = raw;
            minFirst = true;
        } else if (raw < min) {
            min = raw;
            minFirst = false;
        } else if (raw > max) {
            max = raw;
            minFirst = true;
        }
    }
};

// Two runs one after the other: `earlier` then `later`.
constexpr Extremes Join(const Extremes &earlier, const Extremes &later)
{
    if (earlier.Empty())
        return later;
    if (later.Empty())
        return earlier;
    const bool minLater = later.min < earlier.min;
    const bool maxLater = later.max > earlier.max;
    Extremes joined;
    joined.min = minLater ? later.min : earlier.min;
    joined.max = maxLater ? later.max : earlier.max;
    if (minLater == maxLater)
        joined.minFirst = minLater ? later.minFirst : earlier.minFirst;
    else
        joined.minFirst = maxLater; // the one from the earlier run came first
    return joined;
}

} // namespace trend
