#pragma once

#include "core/record_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meterlog
{

// What a record holds per input: how many readings, from when to when, and their volts.
struct InputSummary {
    std::string input; // "A0".."A3", or "" for the single-channel meter
    long long readings = 0;
    std::string first; // time of the first and the last reading, as recorded
    std::string last;
    double minVolts = 0;
    double maxVolts = 0;
    double sumVolts = 0;
};

// The reading on one line of a record as read, with its line feed: nothing for a line without
// one (the end of a file whose writer was cut off), the CSV header, a blank line or a line that
// is not a record.
std::optional<core::RecordedReading> RecordLineReading(std::string_view line);

class RecordSummary
{
  public:
    // One line as read, with its line feed. A line without one (the end of a file whose writer
    // was cut off) or one that is not a record is left out and counted as unreadable; the CSV
    // header and blank lines are passed over.
    // Returns the reading taken from it.
    std::optional<core::RecordedReading> Add(std::string_view line);

    // In input order, the single-channel meter's first.
    const std::vector<InputSummary> &Inputs() const { return inputs_; }
    long long Unreadable() const { return unreadable_; }

  private:
    std::vector<InputSummary> inputs_;
    long long unreadable_ = 0;
};

// A table with a heading line, one row per input; volts with a full stop.
std::string FormatSummary(const RecordSummary &summary);

} // namespace meterlog
