/*
 * Scores received reading lines against the published set and turns raw subscriber output into the
 * form that comparison needs. ParseFloorLine and ReadLines produce lines in the published file's
 * text form, and Check looks each up by its exact text, so one differing character makes a reading
 * unknown.
 */
#include "bench/lab_page/delivery_check.h"

#include "core/record_line.h"

#include <fstream>
#include <map>

void DeliveryTally::Check(const ExpectedReadings &expected, const std::vector<std::string> &lines,
                          const std::vector<double> &arrivals)
{
    std::vector<int> seen(expected.Size(), 0);
    std::map<std::string, std::int64_t> newest; // per bench and input
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ++received;
        const auto index = expected.Find(lines[i]);
        if (!index) {
            ++unknown;
            continue;
        }
        // The count outlives the loop: entries still at zero are the lost ones. A repeat stops
        // here, so it affects neither order nor latency.
        if (seen[*index]++ > 0) {
            ++duplicates;
            continue;
        }
        const std::int64_t ms = expected.Moment(*index);
        // "bench07,2026-...,A2,...": the bench and the input name the sequence.
        const std::string &line = lines[i];
        const auto first = line.find(',');
        const auto second = line.find(',', first + 1);
        // The second piece keeps its leading comma: "bench07,2026-...,A2,513,..." gives "bench07"
        // + ",A2".
        const std::string sequence =
            line.substr(0, first) + line.substr(second, line.find(',', second + 1) - second);
        auto [it, fresh] = newest.emplace(sequence, ms);
        if (!fresh) {
            if (ms < it->second)
                ++outOfOrder;
            // Keeps the highest moment, not the last: 100, 300, 200, 250 counts both 200 and 250
            // as out of order.
            it->second = std::max(it->second, ms);
        }
        if (i < arrivals.size())
            latencies.push_back(arrivals[i] - double(ms));
    }
    for (const int count : seen)
        lost += count == 0;
}

std::optional<FloorLine> ParseFloorLine(std::string_view text)
{
    const auto firstBlank = text.find(' ');
    const auto secondBlank = text.find(' ', firstBlank + 1);
    // Testing after both searches is fine: with no first blank, the second search merely restarts
    // at 0.
    if (firstBlank == std::string_view::npos || secondBlank == std::string_view::npos)
        return std::nullopt;
    const std::string_view topic = text.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const auto lastSlash = topic.rfind('/');
    const auto benchSlash = topic.rfind('/', lastSlash - 1);
    // For "lab/bench07/A2" the slashes are at 3 and 11, leaving "bench07" between them.
    if (lastSlash == std::string_view::npos || benchSlash == std::string_view::npos ||
        topic.substr(lastSlash + 1) == "status")
        return std::nullopt;
    const auto r = core::ParseRecordLine(text.substr(secondBlank + 1));
    if (!r)
        return std::nullopt;
    FloorLine floor;
    floor.arrivalMs = std::stod(std::string(text.substr(0, firstBlank))) * 1000;
    // Rebuilt field by field in lab.csv's order, since Find compares whole lines; the input comes
    // from the payload, not the topic.
    floor.line = std::string(topic.substr(benchSlash + 1, lastSlash - benchSlash - 1)) + "," +
                 r->time + "," + r->input + "," + std::to_string(r->reading) + "," +
                 core::RecordVoltsText(float(r->volts));
    return floor;
}

std::vector<std::string> ReadLines(const std::string &path, bool skipHeader)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    std::string line;
    if (skipHeader)
        std::getline(file, line);
    while (std::getline(file, line)) {
        // getline leaves the '\r' of a CRLF ending, which would spoil the exact match.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}
