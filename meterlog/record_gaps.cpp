#include "meterlog/record_gaps.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace meterlog
{

namespace
{

// Exactly `digits` decimal digits at `at`.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits)
{
    if (at + digits > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string padded(std::int64_t value, int width)
{
    std::string text = std::to_string(value);
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), '0');
    return text;
}

} // namespace

std::optional<std::int64_t> RecordTimeMilliseconds(std::string_view t)
{
    // 2026-03-01T21:05:09.042-03:00
    if (t.size() != 29 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.' || (t[23] != '+' && t[23] != '-') || t[26] != ':')
        return std::nullopt;
    const auto year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const auto hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    const auto milli = digitsAt(t, 20, 3);
    const auto offsetHours = digitsAt(t, 24, 2), offsetMinutes = digitsAt(t, 27, 2);
    if (!year || !month || !day || !hour || !minute || !second || !milli || !offsetHours ||
        !offsetMinutes || *hour > 23 || *minute > 59 || *second > 59 || *offsetMinutes > 59)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    if (!date.ok())
        return std::nullopt;
    const int offset = (*offsetHours * 60 + *offsetMinutes) * (t[23] == '-' ? -1 : 1);
    const auto local = sys_days(date).time_since_epoch() + hours(*hour) + minutes(*minute) +
                       seconds(*second) + milliseconds(*milli);
    return duration_cast<milliseconds>(local - minutes(offset)).count();
}

int RecordGaps::bucketOf(std::int64_t milliseconds)
{
    const double position = std::log2(double(milliseconds) + 1.0) * BucketsPerDoubling;
    return std::clamp(int(position), 0, BucketCount - 1);
}

void RecordGaps::Learn(std::string_view time)
{
    const auto now = RecordTimeMilliseconds(time);
    if (!now)
        return;
    // A clock set back gives no interval; the next reading measures from here.
    if (lastLearnt_ && *now >= *lastLearnt_) {
        ++buckets_[std::size_t(bucketOf(*now - *lastLearnt_))];
        ++intervals_;
    }
    lastLearnt_ = now;
}

std::int64_t RecordGaps::TypicalMilliseconds() const
{
    if (intervals_ == 0)
        return 0;
    std::int64_t seen = 0;
    for (int b = 0; b < BucketCount; ++b) {
        seen += buckets_[std::size_t(b)];
        if (seen * 2 >= intervals_) {
            // The middle of the bucket, back from its logarithm.
            const double middle = std::exp2((b + 0.5) / BucketsPerDoubling) - 1.0;
            return std::max<std::int64_t>(0, std::llround(middle));
        }
    }
    return 0;
}

std::int64_t RecordGaps::Threshold() const
{
    return std::max(ShortestGap, TypicalMilliseconds() * 3 / 2);
}

void RecordGaps::Find(std::string_view time)
{
    const auto now = RecordTimeMilliseconds(time);
    if (!now)
        return;
    if (!threshold_)
        threshold_ = Threshold();
    if (lastFound_ && *now - *lastFound_ > *threshold_)
        gaps_.push_back({lastTime_, *now - *lastFound_});
    lastFound_ = now;
    lastTime_.assign(time);
}

std::string DurationText(std::int64_t milliseconds)
{
    const std::int64_t hours = milliseconds / 3'600'000;
    const std::int64_t minutes = milliseconds / 60'000 % 60;
    const std::int64_t seconds = milliseconds / 1000 % 60;
    std::string text;
    if (hours > 0)
        text.append(std::to_string(hours)).append(" h ");
    if (hours > 0 || minutes > 0)
        text.append(hours > 0 ? padded(minutes, 2) : std::to_string(minutes)).append(" min ");
    text.append(hours > 0 || minutes > 0 ? padded(seconds, 2) : std::to_string(seconds));
    text.append(".").append(padded(milliseconds % 1000, 3)).append(" s");
    return text;
}

std::string FormatGaps(const RecordGaps &gaps)
{
    const std::string rule = "no reading for over " + DurationText(gaps.Threshold()) +
                             "; one every " + DurationText(gaps.TypicalMilliseconds()) +
                             " as a rule";
    if (gaps.Gaps().empty())
        return "gaps: none (" + rule + ")\n";
    std::string text =
        "gaps: " + std::to_string(gaps.Gaps().size()) + " (" + rule + ")\n" + "start";
    std::size_t width = 5;
    for (const RecordGap &gap : gaps.Gaps())
        width = std::max(width, gap.start.size());
    text.append(width + 2 - 5, ' ').append("length\n");
    for (const RecordGap &gap : gaps.Gaps()) {
        text += gap.start;
        text.append(width + 2 - gap.start.size(), ' ');
        text += DurationText(gap.milliseconds);
        text += '\n';
    }
    return text;
}

} // namespace meterlog
