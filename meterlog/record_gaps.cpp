/*
 * Finds the pauses in a record from its times in two passes. Learn counts the intervals between
 * neighbouring readings in buckets, and Find then compares each interval of the same times with a
 * threshold drawn from their median. Every Learn has to come before the first Find, which fixes
 * the threshold; FormatGaps prints what was found.
 */
#include "meterlog/record_gaps.h"

#include "core/record_line.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace meterlog
{

namespace
{

std::string padded(std::int64_t value, int width)
{
    std::string text = std::to_string(value);
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), '0');
    return text;
}

} // namespace

std::optional<std::int64_t> RecordTimeMilliseconds(std::string_view time)
{
    const auto moment = core::ParseRecordTime(time);
    if (!moment)
        return std::nullopt;
    return moment->utcMilliseconds;
}

// Buckets widen with the interval, so a fixed number of them covers short and long ones. Adding 1
// lets an interval of 0 ms land in bucket 0, and one beyond the range counts in the last.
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
        // The median: with 5 intervals the search stops at the bucket holding the third, as 3 * 2
        // >= 5. A few long gaps hardly move it, unlike a mean.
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
    // A typical 1000 ms gives 1500, unless ShortestGap is longer.
    return std::max(ShortestGap, TypicalMilliseconds() * 3 / 2);
}

void RecordGaps::Find(std::string_view time)
{
    const auto now = RecordTimeMilliseconds(time);
    if (!now)
        return;
    if (!threshold_)
        threshold_ = Threshold();
    // A clock set back gives a negative difference and so no gap.
    if (lastFound_ && *now - *lastFound_ > *threshold_)
        gaps_.push_back({lastTime_, *now - *lastFound_});
    lastFound_ = now;
    // Copied, as the caller's line may be gone by the next call.
    lastTime_.assign(time);
}

// 3725042 gives "1 h 02 min 05.042 s" and 1500 gives "1.500 s".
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
    // 5 is the length of "start", the narrowest the column can be.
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
