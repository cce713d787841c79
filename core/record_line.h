#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One completed reading as a line of a record file, and back. The lines are what a spreadsheet
// or a script reads: the numbers never follow the regional settings (a full stop always), and
// the volts are the exact value the meter showed, not a rounded one.
namespace core
{

enum class RecordFormat { Csv, Jsonl };

// The single-channel meter never selects an input: its lines leave the input empty.
inline constexpr int NoInput = -1;

struct RecordEntry {
    std::int64_t utcMilliseconds = 0; // the moment, milliseconds since 1970-01-01T00:00Z
    int utcOffsetMinutes = 0;         // local time minus UTC at that moment
    int input = NoInput;              // 0..3 for A0..A3
    std::uint16_t reading = 0;        // HighByte * 256 + LowByte
    float volts = 0.0f;               // as ReadingToVolts gave it
};

// "time,input,reading,volts" and a line feed: the first line of a new CSV record.
std::string_view CsvHeader();

// The local time with milliseconds and UTC offset, e.g. "2026-03-01T21:05:09.042-03:00".
std::string RecordTimeText(std::int64_t utcMilliseconds, int utcOffsetMinutes);

// Shortest text that reads back as exactly the same value: every reading's volts
// (reading * 55 / 1024) comes out in full, e.g. "54.9462890625", "0", "27.5".
std::string RecordVoltsText(float volts);

// One line with its line feed:
//   CSV:   2026-03-01T21:05:09.042-03:00,A2,1023,54.9462890625
//   JSONL:
//   {"time":"2026-03-01T21:05:09.042-03:00","input":"A2","reading":1023,"volts":54.9462890625}
// (the JSON input is null for NoInput, the CSV field empty).
std::string RecordLine(const RecordEntry &entry, RecordFormat format);

// A moment as written: "2026-03-01T21:05:09.042-03:00" as a record has it, read as leniently as
// other programs write it and people type it: a blank may stand for the 'T', the seconds and
// their fraction (1 to 3 digits) may be left out, 'Z' stands for UTC. The date and the UTC
// offset may be left out too (a time of day, or the local time of somewhere unsaid).
struct WrittenTime {
    // Milliseconds since 1970-01-01T00:00 of the local wall clock (or of the day's start, for a
    // time of day alone).
    std::int64_t localMilliseconds = 0;
    std::optional<int> utcOffsetMinutes; // when given
    bool hasDate = false;
};
std::optional<WrittenTime> ParseWrittenTime(std::string_view text);

// A record line's time, by the same rule with the date and the UTC offset present. Every
// reader of a record takes its times from here, so that they agree on which lines are readings.
struct RecordMoment {
    std::int64_t utcMilliseconds = 0;
    int utcOffsetMinutes = 0;
    bool operator==(const RecordMoment &) const = default;
};
std::optional<RecordMoment> ParseRecordTime(std::string_view text);

// A line of either format as read back: the time and input as written ("" for no input), and
// the moment the time stands for.
struct RecordedReading {
    std::string time;
    RecordMoment moment;
    std::string input;
    std::uint16_t reading = 0;
    double volts = 0.0;
};

// Nothing for the CSV header, a blank line, or a line that is not a whole record (the last
// line of a file whose writer was cut off mid-line, say, or one whose time does not read).
std::optional<RecordedReading> ParseRecordLine(std::string_view line);

} // namespace core
