#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace platform::mqtt
{

inline constexpr std::chrono::milliseconds FirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds LongestRetryDelay{30000};

// The step before connection attempt n + 1 after n failures in a row (n >= 1): 1 s, doubling,
// never more than 30 s, so a broker back after a restart is found within seconds and one gone
// for the night costs two attempts a minute.
constexpr std::chrono::milliseconds RetryStep(int failures)
{
    std::chrono::milliseconds delay = FirstRetryDelay;
    for (int i = 1; i < failures && delay < LongestRetryDelay; ++i)
        delay *= 2;
    return std::min(delay, LongestRetryDelay);
}

// The wait itself: share (0 to 1) of the way from half the step to all of it.
constexpr std::chrono::milliseconds RetryDelay(int failures, double share)
{
    const std::chrono::milliseconds step = RetryStep(failures);
    share = std::clamp(share, 0.0, 1.0);
    return step / 2 + std::chrono::milliseconds(std::int64_t(double(step.count() / 2) * share));
}

// The waits of one connection, drawn at random: the loggers of a lab all lose their broker in
// the same instant when it restarts, and with one schedule they would all knock again in the
// same instant, every time.
class RetryWaits
{
  public:
    // Seeded by the system, so that no two programs draw alike.
    RetryWaits() : random_(std::random_device{}()) {}
    explicit RetryWaits(std::uint32_t seed) : random_(seed) {}

    std::chrono::milliseconds Next(int failures)
    {
        return RetryDelay(failures, std::uniform_real_distribution<double>(0.0, 1.0)(random_));
    }

  private:
    std::mt19937 random_;
};

} // namespace platform::mqtt
