/*
 * Chooses where the marks of the volts and time axes fall and writes their texts. For volts,
 * VoltsTicks sets the step, and VoltsTickText needs the same step to settle its decimals. For
 * time, TimeStep gives the step that TimeTicks walks the range with, and TimeTickText takes a
 * tick's moment and offset together with that step. Moments stay in UTC milliseconds throughout;
 * local time is only an offset added for rounding or writing. Nothing is kept between calls.
 */
#include "trend/axis_ticks.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

namespace trend
{

namespace
{

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// Must stay in ascending order: TimeStep takes the first one that fits.
constexpr std::array<std::int64_t, 32> TimeSteps{
    1,           2,        5,          10,         20,          50,          100,
    200,         500,      Second,     2 * Second, 5 * Second,  10 * Second, 15 * Second,
    30 * Second, Minute,   2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute,
    Hour,        2 * Hour, 3 * Hour,   6 * Hour,   12 * Hour,   Day,         2 * Day,
    7 * Day,     14 * Day, 28 * Day,   91 * Day};

// Rounds down where / rounds towards zero: -1 by 1000 gives -1, not 0, so moments before 1970
// round the same way as later ones.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void appendDigits(std::string &text, long long value, int width)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    // Only a short number is padded: 5 at width 2 gives "05", a longer one is written whole.
    text.append(std::size_t(std::max(0, width - int(res.ptr - buf))), '0');
    text.append(buf, res.ptr);
}

} // namespace

std::vector<double> VoltsTicks(const VoltsRange &range, int maxTicks, double &step)
{
    std::vector<double> ticks;
    maxTicks = std::max(2, maxTicks);
    const double span = range.Span();
    // The negated test catches a NaN span too; step still gets a usable value.
    if (!(span > 0) || !std::isfinite(span)) {
        step = 1.0;
        return ticks;
    }
    // maxTicks marks have one gap fewer between them. For 0 to 55 V and 6 marks, rough is 11 and
    // power 10, so step becomes 20, with marks at 0, 20 and 40.
    const double rough = span / double(maxTicks - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    step = 10.0 * power;
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    // Multiples of step rather than a running sum, so rounding errors don't add up; the tolerance
    // keeps a mark lying right on an end of the range.
    const auto first = std::int64_t(std::ceil(range.low / step - 1e-9));
    for (std::int64_t i = first; double(i) * step <= range.high + step * 1e-9; ++i)
        ticks.push_back(double(i) * step);
    return ticks;
}

std::int64_t TimeStep(const TimeRange &range, int maxTicks)
{
    maxTicks = std::max(2, maxTicks);
    // One hour with 7 marks takes 10 minutes (6 gaps); 5 minutes would make 12.
    for (const std::int64_t s : TimeSteps)
        if (range.Span() / s <= maxTicks - 1)
            return s;
    return TimeSteps.back();
}

std::vector<TimeTick> TimeTicks(const TimeRange &range, const UtcOffsetAt &utcOffsetAt,
                                std::int64_t stepMilliseconds)
{
    // Round in local time, so that hourly ticks fall on the hour and daily ones at midnight: the
    // range is walked one UTC offset at a time, and where the offset changes before the next
    // tick, the moment it changes is looked for and the ticks go on from there in the new one.
    const auto firstRound = [&](std::int64_t from, int offsetMinutes) {
        const std::int64_t offset = std::int64_t{offsetMinutes} * Minute;
        // Rounds up to a multiple of the step in local time, then goes back to UTC. A moment
        // already round stays as it is.
        return floorDiv(from + offset + stepMilliseconds - 1, stepMilliseconds) * stepMilliseconds -
               offset;
    };
    std::vector<TimeTick> ticks;
    if (stepMilliseconds <= 0)
        return ticks;
    std::int64_t at = range.from; // a moment whose offset is `offset`
    int offset = utcOffsetAt(at);
    std::int64_t next = firstRound(at, offset);
    for (;;) {
        // The range's end is probed even when next lies beyond it: a change of offset before the
        // end can bring a round moment inside.
        const std::int64_t probe = std::min(next, range.to);
        if (probe > at && utcOffsetAt(probe) != offset) {
            // Halves the gap, with the old offset at same and another at changed, until changed is
            // the first millisecond after the change.
            std::int64_t same = at, changed = probe;
            while (changed - same > 1) {
                const std::int64_t middle = same + (changed - same) / 2;
                (utcOffsetAt(middle) == offset ? same : changed) = middle;
            }
            at = changed;
            offset = utcOffsetAt(at);
            next = firstRound(at, offset);
            continue;
        }
        if (next > range.to)
            break;
        ticks.push_back({next, offset});
        at = next;
        next += stepMilliseconds;
    }
    return ticks;
}

std::string TimeTickText(std::int64_t utcMilliseconds, int utcOffsetMinutes,
                         std::int64_t stepMilliseconds)
{
    using namespace std::chrono;
    const sys_time<milliseconds> local{milliseconds{utcMilliseconds} + minutes{utcOffsetMinutes}};
    const sys_days day = floor<days>(local);
    const hh_mm_ss time{local - day};
    std::string text;
    if (stepMilliseconds >= Day && stepMilliseconds % Day == 0) {
        const year_month_day date{day};
        appendDigits(text, unsigned(date.day()), 2);
        text.push_back('/');
        appendDigits(text, unsigned(date.month()), 2);
        return text;
    }
    appendDigits(text, time.hours().count(), 2);
    text.push_back(':');
    appendDigits(text, time.minutes().count(), 2);
    if (stepMilliseconds % Minute == 0)
        return text;
    text.push_back(':');
    appendDigits(text, time.seconds().count(), 2);
    if (stepMilliseconds % Second == 0)
        return text;
    const int decimals = stepMilliseconds % 100 == 0 ? 1 : stepMilliseconds % 10 == 0 ? 2 : 3;
    std::string fraction;
    // Padded to three digits before the cut, so 50 ms at a 50 ms step reads "05", not "50".
    appendDigits(fraction, time.subseconds().count(), 3);
    text.push_back('.');
    text.append(fraction, 0, std::size_t(decimals));
    return text;
}

std::string LocalDateText(std::int64_t utcMilliseconds, int utcOffsetMinutes)
{
    using namespace std::chrono;
    // 23:30 UTC on 28 February 2026 at offset 60 is already 01/03/2026.
    const sys_time<milliseconds> local{milliseconds{utcMilliseconds} + minutes{utcOffsetMinutes}};
    const year_month_day date{floor<days>(local)};
    std::string text;
    appendDigits(text, unsigned(date.day()), 2);
    text.push_back('/');
    appendDigits(text, unsigned(date.month()), 2);
    text.push_back('/');
    appendDigits(text, int(date.year()), 4);
    return text;
}

std::string VoltsTickText(double volts, double step, char separator)
{
    // Counts the tenfold shifts that make step whole, at most six: 0.02 needs two.
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    if (std::fabs(volts) < step * 1e-6)
        volts = 0.0; // no "-0"
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, volts, std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    for (char &c : text)
        if (c == '.')
            c = separator;
    return text;
}

} // namespace trend
