#include "meterlog/summary.h"

#include "core/record_line.h"

#include <algorithm>
#include <charconv>

namespace meterlog
{

namespace
{

// Volts to the millivolt, minimum, maximum and mean alike. One count of the 10-bit converter on
// the 55 V scale is 55/1024 V, 53.7 mV: three decimals give each count a text of its own (two
// counts never round to the same millivolt) and the mean a resolution some fifty times finer
// than a count; more digits would show what the converter never measured.
constexpr int VoltsDecimals = 3;

std::string volts(double value)
{
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, VoltsDecimals);
    return std::string(buf, res.ptr);
}

void pad(std::string &row, const std::string &text, std::size_t width, bool right = false)
{
    const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
    row += right ? fill + text : text + fill;
}

// The line without its line feed (and the blanks or carriage return before it).
std::string_view lineText(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
}

bool passedOver(std::string_view text)
{
    const std::string_view header = core::CsvHeader().substr(0, core::CsvHeader().size() - 1);
    return text.empty() || text == header;
}

} // namespace

std::optional<core::RecordedReading> RecordLineReading(std::string_view line)
{
    const bool whole = !line.empty() && line.back() == '\n';
    const std::string_view text = lineText(line);
    if (!whole || passedOver(text))
        return std::nullopt;
    return core::ParseRecordLine(text);
}

std::optional<core::RecordedReading> RecordSummary::Add(std::string_view line)
{
    if (passedOver(lineText(line)))
        return std::nullopt;
    auto r = RecordLineReading(line);
    if (!r) {
        ++unreadable_;
        return std::nullopt;
    }
    auto it = std::lower_bound(
        inputs_.begin(), inputs_.end(), r->input,
        [](const InputSummary &s, const std::string &name) { return s.input < name; });
    if (it == inputs_.end() || it->input != r->input) {
        it = inputs_.insert(it, InputSummary{r->input, 0, r->time, r->time, r->volts, r->volts, 0});
    }
    ++it->readings;
    it->last = r->time;
    it->minVolts = std::min(it->minVolts, r->volts);
    it->maxVolts = std::max(it->maxVolts, r->volts);
    it->sumVolts += r->volts;
    return r;
}

std::string FormatSummary(const RecordSummary &summary)
{
    std::size_t timeWidth = 5;
    for (const InputSummary &s : summary.Inputs())
        timeWidth = std::max({timeWidth, s.first.size(), s.last.size()});
    std::string table;
    const auto row = [&](const std::string &input, const std::string &readings,
                         const std::string &first, const std::string &last, const std::string &min,
                         const std::string &max, const std::string &mean) {
        pad(table, input, 7);
        pad(table, readings, 10, true);
        table += "  ";
        pad(table, first, timeWidth + 2);
        pad(table, last, timeWidth + 2);
        pad(table, min, 10);
        pad(table, max, 10);
        table += mean;
        table += '\n';
    };
    row("input", "readings", "first", "last", "min V", "max V", "mean V");
    for (const InputSummary &s : summary.Inputs())
        row(s.input.empty() ? "-" : s.input, std::to_string(s.readings), s.first, s.last,
            volts(s.minVolts), volts(s.maxVolts), volts(s.sumVolts / double(s.readings)));
    return table;
}

} // namespace meterlog
