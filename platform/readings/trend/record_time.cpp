/*
 * Turns the written form of a time into milliseconds, consuming the text from the left: each
 * helper removes what it matched and leaves the text alone on a mismatch. ParseWrittenTime takes
 * the parts in order and refuses leftovers; ParseRecordTime builds on it, demands date and offset,
 * and converts to UTC. Failure is an empty result, with no partial value.
 */
#include "platform/readings/trend/record_time.h"

#include <charconv>
#include <chrono>

namespace trend
{

namespace
{

// Reads exactly `digits` decimal digits.
bool take(std::string_view &text, int digits, int &value)
{
    // After a failure the value may hold the digits read so far; the callers then drop it.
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

bool takeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<WrittenTime> ParseWrittenTime(std::string_view text)
{
    using namespace std::chrono;
    WrittenTime result;
    std::int64_t dayMilliseconds = 0;
    // A '-' at index 4 marks a date; in "21:05-03:00" that index holds a digit.
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!take(text, 4, y) || !takeChar(text, '-') || !take(text, 2, m) ||
            !takeChar(text, '-') || !take(text, 2, d))
            return std::nullopt;
        const year_month_day date{year{y}, month{unsigned(m)}, day{unsigned(d)}};
        // Two digits each still allow 2026-02-30, which the calendar check refuses.
        if (!date.ok())
            return std::nullopt;
        if (!takeChar(text, 'T') && !takeChar(text, ' '))
            return std::nullopt;
        dayMilliseconds = duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count();
        result.hasDate = true;
    }
    int h = 0, min = 0, s = 0, ms = 0;
    if (!take(text, 2, h) || !takeChar(text, ':') || !take(text, 2, min) || h > 23 || min > 59)
        return std::nullopt;
    if (takeChar(text, ':')) {
        if (!take(text, 2, s) || s > 59)
            return std::nullopt;
        if (takeChar(text, '.')) {
            // One to three digits of fraction.
            int digits = 0;
            while (digits < 3 && !text.empty() && text.front() >= '0' && text.front() <= '9') {
                ms = ms * 10 + (text.front() - '0');
                text.remove_prefix(1);
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            // Absent places count as zeros: ".5" becomes 500 and ".25" becomes 250. A fourth digit
            // stays in the text and is refused below, being no offset.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    if (!text.empty()) {
        int sign = 0;
        if (takeChar(text, 'Z')) {
            result.utcOffsetMinutes = 0;
        } else {
            if (takeChar(text, '+'))
                sign = 1;
            else if (takeChar(text, '-'))
                sign = -1;
            else
                return std::nullopt;
            int oh = 0, om = 0;
            if (!take(text, 2, oh) || !takeChar(text, ':') || !take(text, 2, om) || oh > 18 ||
                om > 59)
                return std::nullopt;
            // The sign covers the minutes too: "-03:30" is -210.
            result.utcOffsetMinutes = sign * (oh * 60 + om);
        }
        if (!text.empty())
            return std::nullopt;
    }
    result.localMilliseconds =
        dayMilliseconds + ((std::int64_t{h} * 60 + min) * 60 + s) * 1000 + ms;
    return result;
}

std::optional<RecordMoment> ParseRecordTime(std::string_view text)
{
    const auto written = ParseWrittenTime(text);
    if (!written || !written->hasDate || !written->utcOffsetMinutes)
        return std::nullopt;
    // Local time is UTC plus the offset, so the offset is subtracted: 21:05 at -03:00 (-180
    // minutes) is 00:05 UTC of the next day.
    return RecordMoment{written->localMilliseconds -
                            std::int64_t{*written->utcOffsetMinutes} * 60 * 1000,
                        *written->utcOffsetMinutes};
}

} // namespace trend
