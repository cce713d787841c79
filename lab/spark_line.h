#pragma once

#include <cstdint>
#include <deque>

namespace lab
{

// An input's sparkline: its last 10 minutes (back from its latest reading, on the bench's own
// clock) at one point per 2 s slot, the last reading of each slot. At most 301 points, however
// fast the readings come. A point after a hole in the readings says so: the line breaks there.
class SparkLine
{
  public:
    static constexpr std::int64_t SlotMilliseconds = 2000;
    static constexpr std::int64_t SpanMilliseconds = 10 * 60 * 1000;

    struct Point {
        std::int64_t utcMilliseconds = 0;
        std::uint16_t raw = 0;
        bool afterHole = false; // not joined to the point before
        bool operator==(const Point &) const = default;
    };

    // Readings come in time order (repeats and readings out of order are kept out before);
    // afterHole: the readings stopped for a while before this one.
    void Add(std::int64_t utcMilliseconds, std::uint16_t raw, bool afterHole = false);
    const std::deque<Point> &Points() const { return points_; }

  private:
    static std::int64_t slotOf(std::int64_t utcMilliseconds);
    std::deque<Point> points_;
};

} // namespace lab
