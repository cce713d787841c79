/*
 * Loads the published readings once and indexes them three ways: by whole line for Find, by bench,
 * input and reading for PublishedAt, and in file order for Between. The queries only read what
 * Load stored.
 */
#include "bench/lab_page/expected_readings.h"

#include "core/record_line.h"

#include <algorithm>
#include <fstream>

bool ExpectedReadings::Load(const std::string &path)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    std::getline(file, line); // the header
    while (std::getline(file, line)) {
        const auto comma = line.find(',');
        // Lines without a comma or with an unparsable record are passed over; only a file that
        // won't open makes Load fail.
        if (comma == std::string::npos)
            continue;
        const auto r = core::ParseRecordLine(std::string_view(line).substr(comma + 1));
        if (!r)
            continue;
        const std::string bench = line.substr(0, comma);
        // Taken before the push below, so the size is the index that this line's moment is about
        // to get.
        lines_.emplace(line, moments_.size());
        moments_.push_back(r->moment.utcMilliseconds);
        published_.push_back({bench, r->input, r->moment.utcMilliseconds});
        byKey_[Key(bench, r->input, r->reading)].push_back(r->moment.utcMilliseconds);
    }
    return true;
}

std::optional<std::size_t> ExpectedReadings::Find(std::string_view line) const
{
    const auto it = lines_.find(std::string(line));
    if (it == lines_.end())
        return std::nullopt;
    return it->second;
}

std::string ExpectedReadings::Key(std::string_view bench, std::string_view input, int reading)
{
    std::string key(bench);
    key += '\t';
    key += input;
    key += '\t';
    key += std::to_string(reading);
    return key;
}

std::optional<std::int64_t> ExpectedReadings::PublishedAt(const std::string &key,
                                                          std::int64_t atMs) const
{
    const auto it = byKey_.find(key);
    if (it == byKey_.end())
        return std::nullopt;
    const std::vector<std::int64_t> &moments = it->second;
    // The binary search needs ascending moments, so the file must list each key's readings in time
    // order. With 100, 200, 300 and atMs 200 it lands on 300, and one step back gives 200; atMs 99
    // gives nothing.
    const auto after = std::upper_bound(moments.begin(), moments.end(), atMs);
    if (after == moments.begin())
        return std::nullopt;
    return *(after - 1);
}

std::vector<ExpectedReadings::Published> ExpectedReadings::Between(std::int64_t fromMs,
                                                                   std::int64_t toMs) const
{
    std::vector<Published> found;
    for (const Published &p : published_) {
        // Half-open, so a reading on the border of two adjoining windows falls in the later one
        // only.
        if (p.ms >= fromMs && p.ms < toMs)
            found.push_back(p);
    }
    return found;
}
