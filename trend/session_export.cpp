/*
 * Merges the curves of a session into one stream of record lines by keeping a position in each
 * curve and repeatedly taking the earliest next reading. This relies on each curve being in time
 * order itself. An empty session still gets its CSV header and counts as success.
 */
#include "trend/session_export.h"

#include "core/reading.h"

#include <string>

namespace trend
{

bool WriteSession(const SessionStore &store, const std::vector<int> &inputs,
                  core::RecordFormat format, const std::function<bool(std::string_view)> &line)
{
    if (format == core::RecordFormat::Csv && !line(core::CsvHeader()))
        return false;
    using Position = CurveReadings::Position;
    std::vector<Position> at(std::size_t(store.Curves()));
    for (;;) {
        // The earliest next reading of any curve (the lower curve first on equal moments).
        int next = -1;
        std::int64_t nextTime = 0;
        for (int c = 0; c < store.Curves(); ++c) {
            const CurveReadings &curve = store.Curve(c);
            const Position p = at[std::size_t(c)];
            if (p == curve.End())
                continue;
            // Strictly less, so on equal moments the curve found first keeps its turn.
            if (next < 0 || curve.Time(p) < nextTime) {
                next = c;
                nextTime = curve.Time(p);
            }
        }
        if (next < 0)
            return true;
        const CurveReadings &curve = store.Curve(next);
        Position &p = at[std::size_t(next)];
        const StoredReading r = curve.At(p);
        p = curve.Next(p);
        core::RecordEntry entry;
        entry.utcMilliseconds = r.utcMilliseconds;
        entry.utcOffsetMinutes = r.utcOffsetMinutes;
        // Curves beyond the end of the inputs list are written as having no input.
        entry.input = std::size_t(next) < inputs.size() ? inputs[std::size_t(next)] : core::NoInput;
        entry.reading = r.raw;
        // The raw reading is split into high and low byte: 0x0203 gives 2 and 3.
        entry.volts = core::ReadingToVolts(std::uint8_t(r.raw >> 8), std::uint8_t(r.raw & 0xFF));
        if (!line(core::RecordLine(entry, format)))
            return false;
    }
}

} // namespace trend
