#pragma once

#include <cstdint>

namespace trend
{

// The UTC offset, in minutes, of the user's local time at a moment (milliseconds since 1970
// UTC), as QDateTime reads the local time: in the zone TZ names, else the system's. The chart's
// axis and readout read every moment in it, summer time or not.
int LocalUtcOffsetMinutes(std::int64_t utcMilliseconds);

} // namespace trend
