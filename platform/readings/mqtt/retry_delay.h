#pragma once

#include <algorithm>
#include <chrono>

namespace platform::mqtt
{

inline constexpr std::chrono::milliseconds FirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds LongestRetryDelay{30000};

// The wait before connection attempt n + 1 after n failures in a row (n >= 1): 1 s, doubling,
// never more than 30 s, so a broker back after a restart is found within seconds and one gone
// for the night costs two attempts a minute.
constexpr std::chrono::milliseconds RetryDelay(int failures)
{
    std::chrono::milliseconds delay = FirstRetryDelay;
    for (int i = 1; i < failures && delay < LongestRetryDelay; ++i)
        delay *= 2;
    return std::min(delay, LongestRetryDelay);
}

} // namespace platform::mqtt
