/*
 * Keeps the latest readings in a fixed array that is overwritten in a circle, and finds a repeat
 * by scanning the filled slots.
 */
#include "lab/recent_readings.h"

#include <algorithm>

namespace lab
{

bool RecentReadings::Holds(std::int64_t utcMilliseconds, std::uint16_t raw) const
{
    // Slots from count_ on are unused and would otherwise match a reading of time 0, raw 0.
    return std::any_of(
        entries_.begin(), entries_.begin() + std::ptrdiff_t(count_),
        [&](const Entry &e) { return e.utcMilliseconds == utcMilliseconds && e.raw == raw; });
}

void RecentReadings::Add(std::int64_t utcMilliseconds, std::uint16_t raw)
{
    entries_[next_] = {utcMilliseconds, raw};
    next_ = (next_ + 1) % Readings;
    count_ = std::min(count_ + 1, Readings);
}

} // namespace lab
