/*
 * Thins a CSV stream that arrives in pieces of any size. Take joins the pieces into whole lines
 * and hands each to line, which passes the header and then decides by input and time span. The
 * unfinished line, the skipping flag and the last spans carry over between calls, so one object
 * serves one file, fed in order.
 */
#include "lab/csv_thinning.h"

#include "core/record_line.h"

#include <string_view>

namespace lab
{

namespace
{

constexpr std::chrono::seconds LongestEvery{3600};

// The end of lab.csv's first field (a bench name, quoted when it holds a comma or a quote): the
// comma after it, or -1.
qsizetype endOfFirstField(QByteArrayView line)
{
    if (!line.startsWith('"'))
        return line.indexOf(',');
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] != '"')
            continue;
        // A doubled quote is a literal one, so both characters are passed over.
        if (i + 1 < line.size() && line[i + 1] == '"') {
            ++i;
            continue;
        }
        return i + 1 < line.size() && line[i + 1] == ',' ? i + 1 : -1;
    }
    return -1;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Plain division rounds toward zero, which would put -1 ms and 1 ms in the same span; this
    // gives -1 and 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

CsvThinning::CsvThinning(Columns columns, std::chrono::seconds every)
    : columns_(columns),
      everyMs_(std::chrono::duration_cast<std::chrono::milliseconds>(every).count())
{
    // The span is a divisor later, so it must be positive.
    if (everyMs_ <= 0)
        everyMs_ = 1000;
}

QByteArray CsvThinning::Take(QByteArrayView piece)
{
    QByteArray out;
    while (!piece.isEmpty()) {
        const qsizetype newline = piece.indexOf('\n');
        const QByteArrayView part = newline < 0 ? piece : piece.first(newline + 1);
        piece = piece.sliced(part.size());
        if (skipping_) {
            skipping_ = newline < 0;
            continue;
        }
        // The line feed counts toward the limit. If this part has no line feed, skipping goes on
        // through later pieces until one is found.
        if (partial_.size() + part.size() > MostLineBytes) {
            partial_.clear();
            skipping_ = newline < 0;
            continue;
        }
        if (newline < 0) {
            partial_.append(part);
            break;
        }
        if (partial_.isEmpty()) {
            line(part, out);
        } else {
            partial_.append(part);
            line(partial_, out);
            partial_.clear();
        }
    }
    return out;
}

void CsvThinning::line(QByteArrayView text, QByteArray &out)
{
    if (!headerDone_) {
        headerDone_ = true;
        out.append(text);
        return;
    }
    QByteArrayView record = text;
    QByteArrayView bench;
    if (columns_ == Columns::Lab) {
        const qsizetype comma = endOfFirstField(text);
        if (comma <= 0)
            return;
        bench = text.first(comma);
        record = text.sliced(comma + 1);
    }
    const auto reading =
        core::ParseRecordLine(std::string_view(record.data(), std::size_t(record.size())));
    if (!reading)
        return;
    QByteArray key = bench.toByteArray();
    // The NUL keeps bench and input apart, so two different pairs cannot run together into one
    // key.
    key.append('\0').append(reading->input.data(), qsizetype(reading->input.size()));
    const std::int64_t span = floorDiv(reading->moment.utcMilliseconds, everyMs_);
    const auto last = lastSpan_.find(key);
    // With a span of 10 s, 12000 ms and 19999 ms both fall in span 1 and the second is dropped;
    // 20000 ms starts span 2. Only the last span is remembered, so spans 5, 4, 5 give three lines.
    if (last != lastSpan_.end() && *last == span)
        return;
    lastSpan_.insert(key, span);
    out.append(text);
}

std::optional<std::chrono::seconds> ParseEvery(QStringView text)
{
    int unit = 0;
    if (text.endsWith(QLatin1String("min"))) {
        unit = 60;
        text.chop(3);
    } else if (text.endsWith(QLatin1Char('s'))) {
        unit = 1;
        text.chop(1);
    }
    // Four digits at most keep the product small: 9999 min is 599940 s, refused below without
    // overflow.
    if (unit == 0 || text.isEmpty() || text.size() > 4)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const std::chrono::seconds every{text.toInt() * unit};
    if (every.count() < 1 || every > LongestEvery)
        return std::nullopt;
    return every;
}

} // namespace lab
