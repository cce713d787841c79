#include "lab/spark_line.h"

namespace lab
{

std::int64_t SparkLine::slotOf(std::int64_t utcMilliseconds)
{
    // Floor division, for moments before 1970 too.
    const std::int64_t q = utcMilliseconds / SlotMilliseconds;
    return q - (utcMilliseconds % SlotMilliseconds < 0 ? 1 : 0);
}

void SparkLine::Add(std::int64_t utcMilliseconds, std::uint16_t raw, bool afterHole)
{
    // A hole within one slot is below what the line shows: the slot's point keeps its own join.
    if (!points_.empty() && slotOf(points_.back().utcMilliseconds) == slotOf(utcMilliseconds))
        points_.back() = {utcMilliseconds, raw, points_.back().afterHole};
    else
        points_.push_back({utcMilliseconds, raw, afterHole});
    while (points_.front().utcMilliseconds < utcMilliseconds - SpanMilliseconds)
        points_.pop_front();
}

} // namespace lab
