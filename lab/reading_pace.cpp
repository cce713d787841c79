/*
 * Keeps an input's last 16 reading times in a ring and takes the median gap as its period, so that
 * one long hole hardly moves it.
 */
#include "lab/reading_pace.h"

#include <algorithm>

namespace lab
{

void ReadingPace::Add(std::int64_t utcMilliseconds)
{
    times_[next_] = utcMilliseconds;
    next_ = (next_ + 1) % Readings;
    count_ = std::min(count_ + 1, Readings);
}

std::optional<std::int64_t> ReadingPace::Period() const
{
    if (count_ < 2)
        return std::nullopt;
    std::array<std::int64_t, Readings - 1> gaps{};
    // Adding Readings before subtracting keeps the unsigned sum from wrapping.
    const std::size_t oldest = (next_ + Readings - count_) % Readings;
    for (std::size_t i = 0; i + 1 < count_; ++i)
        gaps[i] = times_[(oldest + i + 1) % Readings] - times_[(oldest + i) % Readings];
    const std::size_t n = count_ - 1;
    // An even number of gaps gives the upper middle one: 50, 50, 60, 900 give 60.
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(n / 2),
                     gaps.begin() + std::ptrdiff_t(n));
    return gaps[n / 2];
}

std::int64_t ReadingPace::QuietSpan() const
{
    const auto period = Period();
    return std::max(MinQuietMilliseconds, period ? QuietPeriods * *period : 0);
}

} // namespace lab
