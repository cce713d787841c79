#pragma once

#include "bench/lab_page/expected_readings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a receiver got, held against what was published: every reading once, each input's in
// the order published.
struct DeliveryTally {
    long long received = 0;        // reading lines
    long long lost = 0;            // published, never received
    long long duplicates = 0;      // received again
    long long unknown = 0;         // received, never published (or changed on the way)
    long long outOfOrder = 0;      // older than one received before on the same input
    std::vector<double> latencies; // arrival minus the reading's time, ms (when arrivals known)

    // lines in lab.csv's form, in the order received; arrivals (UTC ms) beside them, or empty.
    void Check(const ExpectedReadings &expected, const std::vector<std::string> &lines,
               const std::vector<double> &arrivals);
};

// A line of `mosquitto_sub -F '%U %t %p'` ("1734480000.123456789 lab/bench07/A2 {json}") as
// lab.csv would hold its reading, with its arrival (UTC ms); nothing for a status or another
// topic.
struct FloorLine {
    std::string line;
    double arrivalMs = 0;
};
std::optional<FloorLine> ParseFloorLine(std::string_view text);

// The lines of a file, the first (a header) left out when asked.
std::vector<std::string> ReadLines(const std::string &path, bool skipHeader);
