/*
 * Reads a record line by line into a five-curve session store, keeping the readings that match the
 * chosen inputs and time bounds. Typed bounds may lean on the first reading's offset and day, so
 * they are resolved when that reading is parsed, before it is itself tested. A failed read, a
 * record without readings and a selection without matches each end in an error text instead of a
 * record.
 */
#include "trend/record_loading.h"

#include "core/record_line.h"

#include <QFile>

#include <limits>

namespace trend
{

namespace
{

constexpr std::int64_t MillisecondsPerMinute = 60'000;
constexpr std::int64_t MillisecondsPerDay = 24 * 3600 * 1000;
// A plot draws its whole record, however long; memory grows only with what it holds.
constexpr std::size_t PlotCapacity = 200'000'000;

// Gives the store's curve: 0 for a line without an input, else one past the digit in the second
// character, so "A2" gives 3. The result indexes five-element vectors unchecked, so that digit
// must be 0 to 3.
int curveOfInput(const std::string &input)
{
    return input.empty() ? 0 : 1 + (input[1] - '0');
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Integer division rounds toward zero, so one is taken off when there is a remainder and the
    // signs differ: -1 ms falls on day -1, not day 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A typed moment as UTC, given the record's first reading.
std::int64_t resolve(const core::WrittenTime &t, std::int64_t firstUtc, int firstOffset)
{
    const int offset = t.utcOffsetMinutes.value_or(firstOffset);
    std::int64_t local = t.localMilliseconds;
    if (!t.hasDate) {
        const std::int64_t firstLocal =
            firstUtc + std::int64_t{firstOffset} * MillisecondsPerMinute;
        // The day is the first reading's local one. With offset 120 and a first reading at 23:30
        // UTC it is already 01:30 of the next day, so a typed 02:00 lands on that day and comes
        // out as 00:00 UTC.
        local += floorDiv(firstLocal, MillisecondsPerDay) * MillisecondsPerDay;
    }
    return local - std::int64_t{offset} * MillisecondsPerMinute;
}

QString momentText(std::int64_t utc, int offset)
{
    return QString::fromStdString(core::RecordTimeText(utc, offset));
}

} // namespace

RecordLoad LoadRecord(const QString &path, const RecordSelection &selection)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};

    LoadedRecord record{SessionStore(5, PlotCapacity), {}, std::vector<bool>(5, false), {}, 0};
    record.curves.push_back(SingleInputCurves().front());
    for (const TrendCurve &c : FourInputCurves())
        record.curves.push_back(c);

    std::vector<bool> wanted(5, selection.inputs.empty());
    for (const int input : selection.inputs)
        if (input >= 0 && input < 4)
            wanted[std::size_t(1 + input)] = true;

    std::size_t readings = 0;
    std::optional<std::int64_t> from, to;
    int firstOffset = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const auto parsed =
            core::ParseRecordLine(std::string_view(line.constData(), std::size_t(line.size())));
        if (!parsed) {
            const QByteArray blank = line.trimmed();
            // Trimming took the line end off, so it is put back for the comparison with the
            // header. Blank and header lines are skipped uncounted wherever they stand.
            if (!blank.isEmpty() && blank.toStdString() + '\n' != core::CsvHeader())
                ++record.unreadable;
            continue;
        }
        const core::RecordMoment &moment = parsed->moment;
        // Counts readings before the selection is applied, which later tells an empty record from
        // a selection that matched nothing.
        if (readings++ == 0) {
            firstOffset = moment.utcOffsetMinutes;
            from =
                selection.from
                    ? std::optional(resolve(*selection.from, moment.utcMilliseconds, firstOffset))
                    : std::nullopt;
            to = selection.to
                     ? std::optional(resolve(*selection.to, moment.utcMilliseconds, firstOffset))
                     : std::nullopt;
        }
        const int curve = curveOfInput(parsed->input);
        if (!wanted[std::size_t(curve)] || (from && moment.utcMilliseconds < *from) ||
            (to && moment.utcMilliseconds > *to))
            continue;
        record.store.Append(curve, moment.utcMilliseconds, moment.utcOffsetMinutes,
                            parsed->reading);
        record.present[std::size_t(curve)] = true;
    }
    // A read error can also end the loop, so it is checked before what was gathered is used.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    if (readings == 0)
        return {std::nullopt, QStringLiteral("%1 holds no readings").arg(path)};
    if (record.store.Size() == 0) {
        QString what = QStringLiteral("no reading");
        if (!selection.inputs.empty()) {
            QStringList names;
            for (const int input : selection.inputs)
                names << QStringLiteral("A%1").arg(input);
            what += QStringLiteral(" of %1").arg(names.join(QLatin1Char(',')));
        }
        what += QStringLiteral(" in %1").arg(path);
        if (from && to)
            what += QStringLiteral(" from %1 to %2")
                        .arg(momentText(*from, firstOffset), momentText(*to, firstOffset));
        else if (from)
            what += QStringLiteral(" from %1 on").arg(momentText(*from, firstOffset));
        else if (to)
            what += QStringLiteral(" up to %1").arg(momentText(*to, firstOffset));
        return {std::nullopt, what};
    }
    const std::int64_t first = from.value_or(*record.store.FirstTime());
    std::int64_t last = to.value_or(*record.store.LastTime());
    // The range must have a width to be drawn over: one reading at 5000 gives 5000 to 6000.
    if (last <= first)
        last = first + 1000; // a single moment: a second from it
    record.range = {first, last};
    return {std::move(record), {}};
}

} // namespace trend
