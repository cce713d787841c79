/*
 * Maps moments to pixel columns in integer arithmetic and reduces a curve to one entry for each
 * column that has readings. Decimate takes the column of the next reading, finds where the
 * following column starts, and summarises the readings between. ColumnOf and ColumnStart must
 * therefore round to the same borders.
 */
#include "trend/decimation.h"

#include <algorithm>
#include <chrono>

namespace trend
{

namespace
{

using namespace std::chrono_literals;

constexpr auto ShortestGap = std::chrono::milliseconds(1s);
// Missed replies happen; this many poll periods without a reading is a pause in the measuring.
constexpr std::int64_t PeriodsInAGap = 5;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Division in C++ truncates towards zero, so an inexact quotient of mixed signs is lowered by
    // one: -7 / 4 gives -2, not -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

int ColumnOf(const TimeRange &range, int width, std::int64_t utcMilliseconds)
{
    // The end of the range works out as column `width` and is put into the last one. The clamp
    // keeps far moments within an int.
    const std::int64_t c =
        floorDiv((utcMilliseconds - range.from) * std::int64_t{width}, range.Span());
    return int(std::clamp<std::int64_t>(c == width && utcMilliseconds == range.to ? width - 1 : c,
                                        -1'000'000'000, 1'000'000'000));
}

std::int64_t ColumnStart(const TimeRange &range, int width, int column)
{
    if (column >= width)
        return range.to + 1;
    // The smallest t with (t - from) * width / span >= column.
    const std::int64_t n = std::int64_t{column} * range.Span();
    // Rounds up: for 0 to 100 over 30 columns, column 1 starts at 4, since 3 * 30 / 100 is still
    // 0.
    return range.from + floorDiv(n + width - 1, width);
}

TimeRange WholeColumns(const TimeRange &range, int width)
{
    if (width <= 0)
        return range;
    // At least a millisecond, so a span shorter than `width` comes back longer. For 0 to 1050 over
    // 100 columns, a column is 10 and the result 60 to 1060.
    const std::int64_t perColumn = std::max<std::int64_t>(1, range.Span() / width);
    const std::int64_t end = (floorDiv(range.to, perColumn) + 1) * perColumn;
    return {end - perColumn * width, end};
}

DecimatedCurve Decimate(const CurveReadings &curve, const TimeRange &range, int width,
                        std::int64_t gapMilliseconds)
{
    DecimatedCurve out;
    if (curve.Empty() || width <= 0 || range.Span() <= 0)
        return out;
    using Position = CurveReadings::Position;
    Position p = curve.LowerBound(range.from);
    const Position end = curve.LowerBound(range.to + 1);
    const bool hasBefore = p != curve.Begin();
    const Position before = hasBefore ? curve.Prev(p) : Position{};

    std::optional<std::int64_t> lastTime;
    // `p` may already lie past the range. The loop then does not run, and `after` is still
    // measured from this reading.
    if (hasBefore && p != curve.End() && curve.Time(p) - curve.Time(before) <= gapMilliseconds) {
        out.before = EdgeReading{curve.Time(before), curve.Raw(before)};
        lastTime = curve.Time(before);
    }
    out.columns.reserve(std::size_t(std::min<std::int64_t>(width, std::int64_t(curve.Size()))));
    while (p < end) {
        const int k = std::clamp(ColumnOf(range, width, curve.Time(p)), 0, width - 1);
        // The next column starts later than `p`, so `q` moves on and the loop ends. Columns
        // without readings are skipped.
        const Position q =
            k == width - 1 ? end
                           : std::min(end, curve.LowerBound(ColumnStart(range, width, k + 1), p));
        const Extremes e = curve.ExtremesOf(p, q);
        const bool joined = lastTime && curve.Time(p) - *lastTime <= gapMilliseconds;
        const Position last = curve.Prev(q);
        out.columns.push_back({k, curve.Raw(p), e.minFirst ? e.min : e.max,
                               e.minFirst ? e.max : e.min, curve.Raw(last), joined});
        lastTime = curve.Time(last);
        p = q;
    }
    if (end != curve.End() && lastTime && curve.Time(end) - *lastTime <= gapMilliseconds)
        out.after = EdgeReading{curve.Time(end), curve.Raw(end)};
    return out;
}

std::int64_t GapThreshold(const CurveReadings &curve)
{
    // A period of 500 ms gives 2500; 100 ms, or no known period, gives 1000.
    const std::int64_t period = curve.TypicalInterval().value_or(0);
    return std::max<std::int64_t>(ShortestGap.count(), PeriodsInAGap * period);
}

} // namespace trend
