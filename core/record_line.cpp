/*
 * Turns completed readings into CSV or JSON lines and parses such lines back. Writing runs from
 * RecordLine through RecordTimeText and RecordVoltsText, which form their numbers with
 * std::to_chars. Reading starts at ParseRecordLine, which picks the CSV or JSON splitter by the
 * first character; both hand four raw fields to makeReading, which checks and converts them.
 * Record times go through ParseRecordTime, a stricter layer over ParseWrittenTime. No state is
 * kept between calls, and text that does not parse comes back as an empty optional.
 */
#include "core/record_line.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace core
{

namespace
{

// Pads with zeros on the left up to width and never cuts: 5 at width 2 gives "05", 1023 at width 1
// gives "1023". Meant for values of zero or more, as the zeros would go in front of a minus sign.
void appendDigits(std::string &text, long long value, int width)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    text.append(static_cast<std::size_t>(std::max(0, width - int(res.ptr - buf))), '0');
    text.append(buf, res.ptr);
}

std::string inputName(int input)
{
    if (input < 0)
        return {};
    // A single digit is all this can form, so the input must stay below 10; validInput takes back
    // only 0 to 3.
    return std::string{'A', static_cast<char>('0' + input)};
}

// "A0".."A3", or "" for the single-channel meter; anything else is not ours.
bool validInput(std::string_view name)
{
    return name.empty() || (name.size() == 2 && name[0] == 'A' && name[1] >= '0' && name[1] <= '3');
}

// The whole text must be the number: for "12x" from_chars stops at the 'x', short of the end, and
// the result is empty. Leading blanks, a plus sign and values out of range for T are refused too.
template <class T> std::optional<T> number(std::string_view text)
{
    T value{};
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<RecordedReading> makeReading(std::string_view time, std::string_view input,
                                           std::string_view reading, std::string_view volts)
{
    const auto moment = ParseRecordTime(time);
    // Parsed wider than the 16 bits it is stored in, so that 65536 is seen and refused below
    // instead of wrapping to 0 in the cast.
    const auto r = number<unsigned>(reading);
    const auto v = number<double>(volts);
    if (!moment || !validInput(input) || !r || *r > 0xFFFF || !v)
        return std::nullopt;
    return RecordedReading{std::string(time), *moment, std::string(input),
                           static_cast<std::uint16_t>(*r), *v};
}

// Reads exactly `digits` decimal digits.
bool takeDigits(std::string_view &text, int digits, int &value)
{
    // On failure the text is left unconsumed, though value may already hold part of the digits.
    if (text.size() < std::size_t(digits))
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[std::size_t(i)];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    text.remove_prefix(std::size_t(digits));
    return true;
}

// Consumes the character only when it matches, so callers can try one alternative after another on
// the same text.
bool takeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

std::optional<RecordedReading> parseCsv(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // After the last comma the count is npos - start, which substr cuts to what remains; a
        // line ending in a comma therefore yields an empty last field.
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // There is no quoting, so each comma separates. The CSV header has four fields as well and is
    // turned away only when makeReading fails to read "time" as a time.
    if (fields.size() != 4)
        return std::nullopt;
    return makeReading(fields[0], fields[1], fields[2], fields[3]);
}

// Reads back the lines RecordLine writes (blanks between the tokens allowed, keys in order).
class JsonCursor
{
  public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    // Blanks before the token are consumed even when the token does not match, which does no harm
    // to trying another token next.
    bool Take(std::string_view token)
    {
        skipBlanks();
        if (text_.substr(0, token.size()) != token)
            return false;
        text_.remove_prefix(token.size());
        return true;
    }
    // A string without escapes (ours never need any).
    std::optional<std::string_view> String()
    {
        if (!Take("\""))
            return std::nullopt;
        // Whichever comes first decides: a closing quote ends the string, a backslash before it
        // refuses the string.
        const std::size_t end = text_.find_first_of("\"\\");
        if (end == std::string_view::npos || text_[end] != '"')
            return std::nullopt;
        const std::string_view value = text_.substr(0, end);
        text_.remove_prefix(end + 1);
        return value;
    }
    // Only gathers characters that can occur in a number; "1-2" or an empty result passes here and
    // is refused later by number().
    std::string_view Number()
    {
        skipBlanks();
        const std::size_t end = text_.find_first_not_of("0123456789+-.eE");
        const std::string_view value = text_.substr(0, end);
        // The length comes from value because end is npos when the number runs to the end of the
        // text.
        text_.remove_prefix(value.size());
        return value;
    }
    bool AtEnd()
    {
        skipBlanks();
        return text_.empty();
    }

  private:
    void skipBlanks()
    {
        while (!text_.empty() &&
               (text_.front() == ' ' || text_.front() == '\t' || text_.front() == '\r'))
            text_.remove_prefix(1);
    }
    std::string_view text_;
};

std::optional<RecordedReading> parseJson(std::string_view line)
{
    JsonCursor c(line);
    if (!c.Take("{") || !c.Take("\"time\"") || !c.Take(":"))
        return std::nullopt;
    const auto time = c.String();
    if (!time || !c.Take(",") || !c.Take("\"input\"") || !c.Take(":"))
        return std::nullopt;
    std::string_view input;
    if (!c.Take("null")) {
        const auto name = c.String();
        // An absent input has one JSON form, null; an empty quoted name is refused here because
        // validInput would let it through.
        if (!name || name->empty())
            return std::nullopt;
        input = *name;
    }
    if (!c.Take(",") || !c.Take("\"reading\"") || !c.Take(":"))
        return std::nullopt;
    const std::string_view reading = c.Number();
    if (!c.Take(",") || !c.Take("\"volts\"") || !c.Take(":"))
        return std::nullopt;
    const std::string_view volts = c.Number();
    if (!c.Take("}") || !c.AtEnd())
        return std::nullopt;
    return makeReading(*time, input, reading, volts);
}

} // namespace

std::string_view CsvHeader()
{
    return "time,input,reading,volts\n";
}

std::string RecordTimeText(std::int64_t utcMilliseconds, int utcOffsetMinutes)
{
    using namespace std::chrono;
    // The offset is added and the sum treated as if it were UTC, so plain calendar arithmetic
    // gives the local date: 00:05 on 2 March at -180 minutes becomes 21:05 on 1 March.
    const sys_time<milliseconds> local{milliseconds{utcMilliseconds} + minutes{utcOffsetMinutes}};
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: -1 ms falls
    // on 1969-12-31 at 23:59:59.999.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};

    std::string text;
    text.reserve(32);
    appendDigits(text, int(date.year()), 4);
    text.push_back('-');
    appendDigits(text, unsigned(date.month()), 2);
    text.push_back('-');
    appendDigits(text, unsigned(date.day()), 2);
    text.push_back('T');
    appendDigits(text, time.hours().count(), 2);
    text.push_back(':');
    appendDigits(text, time.minutes().count(), 2);
    text.push_back(':');
    appendDigits(text, time.seconds().count(), 2);
    text.push_back('.');
    appendDigits(text, time.subseconds().count(), 3);
    text.push_back(utcOffsetMinutes < 0 ? '-' : '+');
    // The sign is already written, so hours and minutes are split from the magnitude: -210 gives
    // "-03:30".
    const int offset = std::abs(utcOffsetMinutes);
    appendDigits(text, offset / 60, 2);
    text.push_back(':');
    appendDigits(text, offset % 60, 2);
    return text;
}

std::string RecordVoltsText(float volts)
{
    // Widened to double (exact), shortest round trip in fixed notation: for every reading this
    // is the whole decimal expansion (at most 14 significant digits, well within a double's
    // 15), so a spreadsheet reading it as a double gets the float's value to the last bit.
    // std::to_chars never looks at the C locale, which QCoreApplication sets from the user's.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(volts), std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string RecordLine(const RecordEntry &entry, RecordFormat format)
{
    const std::string time = RecordTimeText(entry.utcMilliseconds, entry.utcOffsetMinutes);
    const std::string input = inputName(entry.input);
    const std::string volts = RecordVoltsText(entry.volts);
    std::string line;
    line.reserve(96);
    if (format == RecordFormat::Csv) {
        line.append(time).append(",").append(input).append(",");
        appendDigits(line, entry.reading, 1);
        line.append(",").append(volts);
    } else {
        line.append("{\"time\":\"").append(time).append("\",\"input\":");
        line.append(input.empty() ? "null" : "\"" + input + "\"");
        line.append(",\"reading\":");
        appendDigits(line, entry.reading, 1);
        line.append(",\"volts\":").append(volts).append("}");
    }
    line.push_back('\n');
    return line;
}

std::optional<WrittenTime> ParseWrittenTime(std::string_view text)
{
    using namespace std::chrono;
    WrittenTime result;
    std::int64_t dayMilliseconds = 0;
    // A time of day has a digit at index 4, even in "14:03-03:00" where the minus is at index 5,
    // so a '-' there marks a date.
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!takeDigits(text, 4, y) || !takeChar(text, '-') || !takeDigits(text, 2, m) ||
            !takeChar(text, '-') || !takeDigits(text, 2, d))
            return std::nullopt;
        const year_month_day date{year{y}, month{unsigned(m)}, day{unsigned(d)}};
        // The digits alone would admit days such as 2026-02-30.
        if (!date.ok())
            return std::nullopt;
        // A date must be followed by a time; a date alone is refused.
        if (!takeChar(text, 'T') && !takeChar(text, ' '))
            return std::nullopt;
        dayMilliseconds = duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count();
        result.hasDate = true;
    }
    int h = 0, min = 0, s = 0, ms = 0;
    if (!takeDigits(text, 2, h) || !takeChar(text, ':') || !takeDigits(text, 2, min) || h > 23 ||
        min > 59)
        return std::nullopt;
    if (takeChar(text, ':')) {
        if (!takeDigits(text, 2, s) || s > 59)
            return std::nullopt;
        if (takeChar(text, '.')) {
            int digits = 0;
            while (digits < 3 && !text.empty() && text.front() >= '0' && text.front() <= '9') {
                ms = ms * 10 + (text.front() - '0');
                text.remove_prefix(1);
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            // Scales a short fraction to milliseconds: ".5" becomes 500 and ".04" becomes 40. A
            // fourth digit is left in the text and refused below, where only an offset may follow.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    if (!text.empty()) {
        if (takeChar(text, 'Z')) {
            result.utcOffsetMinutes = 0;
        } else {
            int sign = 0;
            if (takeChar(text, '+'))
                sign = 1;
            else if (takeChar(text, '-'))
                sign = -1;
            else
                return std::nullopt;
            int oh = 0, om = 0;
            if (!takeDigits(text, 2, oh) || !takeChar(text, ':') || !takeDigits(text, 2, om) ||
                oh > 18 || om > 59)
                return std::nullopt;
            // The sign covers the minutes too: "-03:30" gives -(180 + 30) = -210.
            result.utcOffsetMinutes = sign * (oh * 60 + om);
        }
        if (!text.empty())
            return std::nullopt;
    }
    // The offset is not applied here; the result stays wall clock time, and ParseRecordTime does
    // the conversion.
    result.localMilliseconds =
        dayMilliseconds + ((std::int64_t{h} * 60 + min) * 60 + s) * 1000 + ms;
    return result;
}

std::optional<RecordMoment> ParseRecordTime(std::string_view text)
{
    const auto written = ParseWrittenTime(text);
    if (!written || !written->hasDate || !written->utcOffsetMinutes)
        return std::nullopt;
    // Local time minus offset is UTC, the reverse of RecordTimeText: 21:05 at -180 minutes becomes
    // 00:05 the next day.
    return RecordMoment{written->localMilliseconds -
                            std::int64_t{*written->utcOffsetMinutes} * 60 * 1000,
                        *written->utcOffsetMinutes};
}

std::optional<RecordedReading> ParseRecordLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    // For a line of blanks only, first is npos; the min limits the cut to the line's length and
    // leaves it empty.
    line.remove_prefix(std::min(first, line.size()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.empty())
        return std::nullopt;
    if (line.front() == '{')
        return parseJson(line);
    return parseCsv(line);
}

} // namespace core
