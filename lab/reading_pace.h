#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lab
{

// An input's pace: the median gap between its last 16 readings (their own times), and from it
// how long the input may stay quiet before its bench is said to have no readings.
class ReadingPace
{
  public:
    static constexpr std::size_t Readings = 16;
    static constexpr int QuietPeriods = 5;
    static constexpr std::int64_t MinQuietMilliseconds = 1000;

    // Readings come in time order (repeats and readings out of order are kept out before).
    void Add(std::int64_t utcMilliseconds);
    std::optional<std::int64_t> Period() const;
    // Five periods, at least a second (a second too while the pace is not known yet).
    std::int64_t QuietSpan() const;

  private:
    std::array<std::int64_t, Readings> times_{};
    std::size_t count_ = 0; // readings held, up to Readings
    std::size_t next_ = 0;  // where the next one goes
};

} // namespace lab
