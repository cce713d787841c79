#pragma once

#include "trend/curve_readings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace trend
{

// A stretch of time, both ends included (to > from), in milliseconds since 1970 UTC.
struct TimeRange {
    std::int64_t from = 0;
    std::int64_t to = 1;

    std::int64_t Span() const { return to - from; }
    bool operator==(const TimeRange &) const = default;
};

// The pixel column 0..width-1 of a moment in the range (moments outside give columns outside).
int ColumnOf(const TimeRange &range, int width, std::int64_t utcMilliseconds);
// The first moment of column k (k may be width: the moment after the range).
std::int64_t ColumnStart(const TimeRange &range, int width, int column);

// A range over `width` columns of whole milliseconds each, on a grid of such columns fixed in
// time, its last column holding `range.to` and its span `range`'s or at most a column less.
// Two such ranges of the same span and width differ by whole columns: a picture of one becomes
// a picture of the other by moving its columns, which is how a chart follows the readings.
TimeRange WholeColumns(const TimeRange &range, int width);

// What one pixel column shows of a curve: its first reading, its lowest and highest in the order
// they came (`earlier`, then `later`), its last reading, and whether the line comes from the
// previous column with data (false: a gap in the readings breaks it). Drawn first, earlier,
// later, last at the column's centre, the line leaves the column from its last reading and
// enters the next at that one's first, just as a line through every reading would: the picture
// is the same pixel for pixel, joins included.
struct DecimatedColumn {
    int x = 0;
    std::uint16_t first = 0;
    std::uint16_t earlier = 0;
    std::uint16_t later = 0;
    std::uint16_t last = 0;
    bool joined = false;
    bool operator==(const DecimatedColumn &) const = default;
};

struct EdgeReading {
    std::int64_t utcMilliseconds = 0;
    std::uint16_t raw = 0;
    bool operator==(const EdgeReading &) const = default;
};

// A curve ready to draw: at most one entry per column, in column order, and the
// readings just outside the range that the line runs on to (none across a gap), so that a
// view zoomed in between two readings still shows the line between them.
struct DecimatedCurve {
    std::vector<DecimatedColumn> columns;
    std::optional<EdgeReading> before;
    std::optional<EdgeReading> after;
};

// The curve's readings in the range over `width` columns. Readings further apart than
// `gapMilliseconds` are not joined. The cost grows with the columns, not with the readings:
// a column spanning thousands of readings takes the chunks' and blocks' summaries.
DecimatedCurve Decimate(const CurveReadings &curve, const TimeRange &range, int width,
                        std::int64_t gapMilliseconds);

// The gap beyond which two readings of the curve are not joined: several of its poll periods,
// and never less than a second.
std::int64_t GapThreshold(const CurveReadings &curve);

} // namespace trend
