#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meterlog
{

// Milliseconds since 1970-01-01T00:00Z of a record's time, e.g.
// "2026-03-01T21:05:09.042-03:00", read as every reader of a record reads it; nothing when the
// text is not one.
std::optional<std::int64_t> RecordTimeMilliseconds(std::string_view time);

// A stretch of a record with no reading: the board was away (unplugged, reset, a hub's
// hiccup) or nothing was logging.
struct RecordGap {
    std::string start; // the time of the last reading before it, as recorded
    std::int64_t milliseconds = 0;
};

// Finds the gaps of a record in two passes over its readings' times, in record order. The
// first learns how often readings come as a rule (the median time between two lines, whatever
// their input); the second lists each pause longer than Threshold(): at least a second, and
// half as long again as the rule, so that a missed reading of an hourly record counts and a
// reply asked for again at full speed does not.
class RecordGaps
{
  public:
    static constexpr std::int64_t ShortestGap = 1000; // milliseconds

    // First pass.
    void Learn(std::string_view time);
    // The time between two readings as a rule; 0 before two readings were learnt.
    std::int64_t TypicalMilliseconds() const;
    std::int64_t Threshold() const;

    // Second pass, after the whole first one.
    void Find(std::string_view time);
    const std::vector<RecordGap> &Gaps() const { return gaps_; }

  private:
    // Intervals counted in buckets 64 to a doubling: the median to within about 1 % in fixed
    // memory, however long the record.
    static constexpr int BucketsPerDoubling = 64;
    static constexpr int BucketCount = 64 * BucketsPerDoubling;
    static int bucketOf(std::int64_t milliseconds);

    std::array<std::int64_t, BucketCount> buckets_{};
    std::int64_t intervals_ = 0;
    std::optional<std::int64_t> lastLearnt_;

    std::optional<std::int64_t> threshold_;
    std::optional<std::int64_t> lastFound_;
    std::string lastTime_;
    std::vector<RecordGap> gaps_;
};

// "gaps: none ..." or a table of the gaps, with the rule they were judged by.
std::string FormatGaps(const RecordGaps &gaps);

// A length for people: "0.850 s", "12.345 s", "2 min 05.123 s", "1 h 02 min 05.123 s".
std::string DurationText(std::int64_t milliseconds);

} // namespace meterlog
