#pragma once

#include "core/record_line.h"
#include "trend/decimation.h"
#include "trend/session_store.h"
#include "trend/trend_curves.h"

#include <QString>

#include <optional>
#include <vector>

namespace trend
{

// What of a record to load: some inputs (0..3; none: every one), between two moments (none:
// from the first or to the last reading). A moment without a UTC offset is read in the local
// time of the record's first reading, and a time of day alone on that reading's day.
struct RecordSelection {
    std::vector<int> inputs;
    std::optional<core::WrittenTime> from;
    std::optional<core::WrittenTime> to;
};

// A record read back as a session: one curve per kind of line ("Voltios" for lines without an
// input, then A0 to A3), each shown only if the record has readings of it in the selection.
struct LoadedRecord {
    SessionStore store;
    std::vector<TrendCurve> curves; // one per curve of the store
    std::vector<bool> present;      // whether the curve has readings
    TimeRange range;                // the stretch asked for, or that of the readings
    std::size_t unreadable = 0;     // lines that were no whole reading
};

struct RecordLoad {
    std::optional<LoadedRecord> record;
    QString error; // one line: why there is nothing to draw
};

// Reads a CSV or JSON-lines record as meterlog and the meters write it.
RecordLoad LoadRecord(const QString &path, const RecordSelection &selection);

} // namespace trend
