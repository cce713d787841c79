#pragma once

#include "platform/readings/trend/chart_view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trend
{

// Round values for the volts axis, 1, 2 or 5 times a power of ten apart, no more than
// `maxTicks`, inside the range. `step` is set to their distance.
std::vector<double> VoltsTicks(const VoltsRange &range, int maxTicks, double &step);

// Moments for the time axis at a round step of local time (1 ms ... 1 s, 2 s, 5 s, 10 s, 15 s,
// 30 s, 1 min ... 30 min, 1 h ... 12 h, days), no more than `maxTicks`, inside the range.
std::vector<std::int64_t> TimeTicks(const TimeRange &range, int utcOffsetMinutes, int maxTicks,
                                    std::int64_t &stepMilliseconds);

// A tick's local time as the step needs it: "21:05", "21:05:30", "21:05:30.25" (fractions
// after a full stop, as in the record), "01/03" for whole days.
std::string TimeTickText(std::int64_t utcMilliseconds, int utcOffsetMinutes,
                         std::int64_t stepMilliseconds);

// "01/03/2026" for the local day of the moment.
std::string LocalDateText(std::int64_t utcMilliseconds, int utcOffsetMinutes);

// A tick's volts with as many decimals as the step needs, with the given separator.
std::string VoltsTickText(double volts, double step, char separator);

} // namespace trend
