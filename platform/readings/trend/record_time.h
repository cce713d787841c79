#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trend
{

// A moment as a record writes it, "2026-03-01T21:05:09.042-03:00", or as a user types one for a
// plot: the date may be left out (a time of day), and so may the seconds, the fraction and the
// UTC offset; a blank may stand for the 'T'.
struct WrittenTime {
    // Milliseconds since 1970-01-01T00:00 of the local wall clock (or of the day's start, for a
    // time of day alone).
    std::int64_t localMilliseconds = 0;
    std::optional<int> utcOffsetMinutes; // when given
    bool hasDate = false;
};

std::optional<WrittenTime> ParseWrittenTime(std::string_view text);

// A record line's time: date, time and offset all present.
struct RecordMoment {
    std::int64_t utcMilliseconds = 0;
    int utcOffsetMinutes = 0;
};
std::optional<RecordMoment> ParseRecordTime(std::string_view text);

} // namespace trend
