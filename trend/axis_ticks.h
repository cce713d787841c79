#pragma once

#include "trend/chart_view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trend
{

// Round values for the volts axis, 1, 2 or 5 times a power of ten apart, no more than
// `maxTicks`, inside the range. `step` is set to their distance.
std::vector<double> VoltsTicks(const VoltsRange &range, int maxTicks, double &step);

// The UTC offset, in minutes, of the local time the axis reads in at a moment (milliseconds
// since 1970 UTC): it changes where the zone goes to or from summer time.
using UtcOffsetAt = std::function<int(std::int64_t utcMilliseconds)>;

// A moment of the time axis and the UTC offset of the local time there.
struct TimeTick {
    std::int64_t utcMilliseconds = 0;
    int utcOffsetMinutes = 0;
    bool operator==(const TimeTick &) const = default;
};

// A round step of local time for the time axis (1 ms ... 1 s, 2 s, 5 s, 10 s, 15 s, 30 s,
// 1 min ... 30 min, 1 h ... 12 h, days), the smallest for no more than `maxTicks` in the range.
std::int64_t TimeStep(const TimeRange &range, int maxTicks);

// The moments of the range that are round at that step in the local time they have: across a
// change to summer time the hour that never was has no tick, and back from it the hour that
// comes twice has two.
std::vector<TimeTick> TimeTicks(const TimeRange &range, const UtcOffsetAt &utcOffsetAt,
                                std::int64_t stepMilliseconds);

// A tick's local time as the step needs it: "21:05", "21:05:30", "21:05:30.25" (fractions
// after a full stop, as in the record), "01/03" for whole days.
std::string TimeTickText(std::int64_t utcMilliseconds, int utcOffsetMinutes,
                         std::int64_t stepMilliseconds);

// "01/03/2026" for the local day of the moment.
std::string LocalDateText(std::int64_t utcMilliseconds, int utcOffsetMinutes);

// A tick's volts with as many decimals as the step needs, with the given separator.
std::string VoltsTickText(double volts, double step, char separator);

} // namespace trend
