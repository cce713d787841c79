/*
 * Writes benches, readings, counters and trends as JSON text appended to a byte array. Input names
 * go in unescaped because they come from a fixed table, while bench names arrive already encoded
 * by the bench. An input appears only once it has a reading. A trend gives each input's readings
 * one by one when they fit the number of points asked for, and a decimated curve otherwise; in
 * both, a point with a null value breaks the line at a hole.
 */
#include "lab/lab_json.h"

#include "core/reading.h"
#include "core/record_line.h"
#include "lab/json_text.h"
#include "lab/lab_state.h"
#include "trend/decimation.h"

#include <algorithm>

namespace lab
{

namespace
{

void appendVolts(QByteArray &out, std::uint16_t raw)
{
    // The high byte goes first: raw 0x0312 is passed as 0x03 and 0x12.
    const float volts = core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF));
    out.append(core::RecordVoltsText(volts));
}

void appendInputKey(QByteArray &out, int input)
{
    out.append('"').append(InputNames[std::size_t(input)]).append("\":");
}

// "ms":..,"time":"..","reading":..,"volts":..
void appendReadingFields(QByteArray &out, const BenchReading &r)
{
    // Writes no braces, so callers can put their own fields in the same object. The volts are
    // those stored with the reading, not worked out again from the raw value as for trend points.
    out.append("\"ms\":");
    AppendJsonNumber(out, r.utcMilliseconds);
    out.append(",\"time\":\"");
    out.append(core::RecordTimeText(r.utcMilliseconds, r.utcOffsetMinutes));
    out.append("\",\"reading\":");
    AppendJsonNumber(out, r.reading);
    out.append(",\"volts\":");
    out.append(core::RecordVoltsText(r.volts));
}

void appendPoint(QByteArray &out, bool &first, std::int64_t ms, std::uint16_t raw)
{
    // The caller sets `first` to true for each new array; points and holes share it, so the commas
    // come out right whichever is written first.
    out.append(first ? "[" : ",[");
    first = false;
    AppendJsonNumber(out, ms);
    out.append(',');
    appendVolts(out, raw);
    out.append(']');
}

void appendInputs(QByteArray &out, const Bench &bench)
{
    out.append('[');
    bool first = true;
    for (int i = 0; i < InputCount; ++i) {
        if (!bench.HasInput(i))
            continue;
        out.append(first ? "\"" : ",\"").append(InputNames[std::size_t(i)]).append('"');
        first = false;
    }
    out.append(']');
}

// A point with no value between two moments (exclusive) that a line must not join: a hole.
void appendHole(QByteArray &out, bool &first, std::int64_t before, std::int64_t after)
{
    // There must be a whole millisecond strictly between the two: 1000 and 1001 leave none, 1000
    // and 1002 give 1001.
    if (after - before < 2)
        return;
    out.append(first ? "[" : ",[");
    first = false;
    AppendJsonNumber(out, before + (after - before) / 2);
    out.append(",null]");
}

// Every reading of the curve in [from, to] when there are at most `limit`; false otherwise.
bool appendEveryReading(QByteArray &out, const trend::CurveReadings &curve, std::int64_t from,
                        std::int64_t to, std::size_t limit)
{
    const auto begin = curve.LowerBound(from);
    // One past `to`, so that a reading exactly at `to` is included.
    const auto end = curve.LowerBound(to + 1, begin);
    // Counts before writing anything: on false the output is untouched and the caller can write
    // the decimated curve in its place. The count stops as soon as it passes the limit.
    std::size_t n = 0;
    for (auto p = begin; p != end; p = curve.Next(p))
        if (++n > limit)
            return false;
    // The same threshold is given to Decimate, so both forms of a trend break by the same measure.
    const std::int64_t gap = trend::GapThreshold(curve);
    bool first = true;
    std::optional<std::int64_t> previous;
    for (auto p = begin; p != end; p = curve.Next(p)) {
        const std::int64_t t = curve.Time(p);
        if (previous && t - *previous > gap)
            appendHole(out, first, *previous, t);
        appendPoint(out, first, t, curve.Raw(p));
        previous = t;
    }
    return true;
}

void appendDecimated(QByteArray &out, const trend::CurveReadings &curve, std::int64_t from,
                     std::int64_t to, int points)
{
    // Up to four points a column: first, lowest and highest in their order, last.
    const int width = std::max(1, points / 4);
    // The end is pushed past the start when the two are equal, so the range is never empty.
    const trend::TimeRange range{from, std::max(to, from + 1)};
    const trend::DecimatedCurve d =
        trend::Decimate(curve, range, width, trend::GapThreshold(curve));
    bool first = true;
    std::optional<std::int64_t> previous;
    // The points before and after carry their own times, unlike the columns' points, whose times
    // are spread evenly below.
    if (d.before) {
        appendPoint(out, first, d.before->utcMilliseconds, d.before->raw);
        previous = d.before->utcMilliseconds;
    }
    for (const trend::DecimatedColumn &c : d.columns) {
        const std::int64_t start = trend::ColumnStart(range, width, c.x);
        // Spreads four points within the column: one starting at 1000 with the next at 1100 gives
        // a step of 33, so 1000, 1033, 1066 and 1099. In a column under four milliseconds wide the
        // step is 0 and they share its start.
        const std::int64_t step =
            std::max<std::int64_t>(0, (trend::ColumnStart(range, width, c.x + 1) - 1 - start) / 3);
        if (previous && !c.joined)
            appendHole(out, first, *previous, start);
        const std::uint16_t raws[] = {c.first, c.earlier, c.later, c.last};
        for (int k = 0; k < 4; ++k) {
            // A value equal to the one before it is left out: 5, 5, 9, 5 writes 5, 9, 5 at steps
            // 0, 2 and 3. A flat column gives a single point.
            if (k == 0 || raws[k] != raws[k - 1]) {
                appendPoint(out, first, start + k * step, raws[k]);
                previous = start + k * step;
            }
        }
    }
    if (d.after)
        appendPoint(out, first, d.after->utcMilliseconds, d.after->raw);
}

} // namespace

void AppendReadingJson(QByteArray &out, const Bench &bench, int input, const BenchReading &r,
                       const TakenReading &taken)
{
    out.append("{\"bench\":").append(bench.JsonName()).append(",\"input\":\"");
    out.append(InputNames[std::size_t(input)]).append("\",");
    appendReadingFields(out, r);
    // Both flags are written only when true; a missing one means false.
    if (taken.afterHole)
        out.append(",\"afterHole\":true");
    if (taken.order == ReadingOrder::OutOfOrder)
        out.append(",\"late\":true");
    out.append('}');
}

void AppendBenchJson(QByteArray &out, const Bench &bench, bool withSpark)
{
    out.append("{\"name\":").append(bench.JsonName());
    out.append(",\"status\":\"").append(StatusName(bench.Status())).append("\",\"inputs\":");
    appendInputs(out, bench);
    out.append(",\"last\":{");
    bool first = true;
    for (int i = 0; i < InputCount; ++i) {
        if (!bench.HasInput(i))
            continue;
        if (!first)
            out.append(',');
        first = false;
        appendInputKey(out, i);
        out.append('{');
        // HasInput tests `last`, yet `newest` is set as well by then: Take stores it for each
        // reading it keeps, the first included.
        appendReadingFields(out, *bench.Input(i).newest);
        out.append('}');
    }
    out.append('}');
    if (withSpark) {
        out.append(",\"spark\":{");
        first = true;
        for (int i = 0; i < InputCount; ++i) {
            if (!bench.HasInput(i))
                continue;
            if (!first)
                out.append(',');
            first = false;
            appendInputKey(out, i);
            out.append('[');
            bool firstPoint = true;
            for (const SparkLine::Point &p : bench.Input(i).spark.Points()) {
                // Here a hole is a bare null without a time. None is written before the first
                // point, where there is no line to break and the comma would spoil the array.
                if (p.afterHole && !firstPoint)
                    out.append(",null");
                appendPoint(out, firstPoint, p.utcMilliseconds, p.raw);
            }
            out.append(']');
        }
        out.append('}');
    }
    out.append('}');
}

void AppendCountsJson(QByteArray &out, const IgnoredCounts &counts)
{
    out.append("{\"badTopics\":");
    AppendJsonNumber(out, std::int64_t(counts.badTopics));
    out.append(",\"badPayloads\":");
    AppendJsonNumber(out, std::int64_t(counts.badPayloads));
    out.append(",\"oversized\":");
    AppendJsonNumber(out, std::int64_t(counts.oversized));
    out.append(",\"duplicates\":");
    AppendJsonNumber(out, std::int64_t(counts.duplicates));
    out.append(",\"ignoredBenches\":");
    AppendJsonNumber(out, std::int64_t(counts.ignoredBenches));
    out.append(",\"ahead\":");
    AppendJsonNumber(out, std::int64_t(counts.ahead));
    out.append(",\"outOfOrder\":");
    AppendJsonNumber(out, std::int64_t(counts.outOfOrder));
    out.append('}');
}

QByteArray TrendJson(const Bench &bench, std::int64_t from, std::int64_t to, int points)
{
    QByteArray out;
    out.append("{\"name\":").append(bench.JsonName()).append(",\"inputs\":");
    appendInputs(out, bench);
    out.append(",\"series\":{");
    // Nothing lies outside what the store holds: a range asked beyond it is cut to it, which
    // also keeps the arithmetic on moments far from any overflow.
    const auto firstHeld = bench.Store().FirstTime();
    const auto lastHeld = bench.Store().LastTime();
    if (firstHeld && lastHeld) {
        // A range wholly outside ends up reversed: with 1000 to 5000 held, asking for 6000 to 9000
        // gives from 6000 and to 5000, and each series stays empty.
        from = std::max(from, *firstHeld);
        to = std::min(to, *lastHeld);
    }
    bool first = true;
    for (int i = 0; i < InputCount; ++i) {
        if (!bench.HasInput(i))
            continue;
        if (!first)
            out.append(',');
        first = false;
        appendInputKey(out, i);
        out.append('[');
        const trend::CurveReadings &curve = bench.Store().Curve(i);
        // The order matters: with nothing held, or a reversed range, neither writer runs. The
        // decimated form is tried only after the full one has declined.
        if (firstHeld && to >= from &&
            !appendEveryReading(out, curve, from, to, std::size_t(points)))
            appendDecimated(out, curve, from, to, points);
        out.append(']');
    }
    out.append("}}");
    return out;
}

} // namespace lab
