#include "bench/lab_page/page_check.h"

#include "bench/lab_page/delivery_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace
{

std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');)
        parts.push_back(part);
    return parts;
}

struct Received {
    std::string bench, input;
    int reading = 0;
    std::int64_t ms = 0;
    double arrivalMs = 0;
    long long frame = 0;
};

} // namespace

int VoltsToReading(double volts)
{
    return int(std::lround(volts * 1024.0 / 55.0));
}

void PageTally::Check(const ExpectedReadings &expected, const std::string &paintedPath,
                      const std::string &receivedPath, std::int64_t fromMs, std::int64_t toMs,
                      const std::unordered_set<std::string> &onScreen)
{
    // Each reading the page showed: when, by key.
    std::unordered_map<std::string, std::vector<double>> shown;
    for (const std::string &line : ReadLines(paintedPath, false)) {
        const std::vector<std::string> f = fields(line);
        if (f.size() < 3)
            continue;
        const double at = std::stod(f[2]);
        const auto blank = f[0].rfind(' ');
        if (blank == std::string::npos)
            continue;
        const std::string key = ExpectedReadings::Key(f[0].substr(0, blank), f[0].substr(blank + 1),
                                                      VoltsToReading(std::stod(f[1])));
        shown[key].push_back(at);
        if (at < double(fromMs) || at >= double(toMs))
            continue;
        ++painted;
        const auto published = expected.PublishedAt(key, std::int64_t(std::floor(at)));
        if (!published) {
            ++unknown;
            continue;
        }
        latencies.push_back(at - double(*published));
    }

    // What the stream brought, and of each input's readings in one frame the last.
    std::vector<Received> received;
    std::unordered_set<std::string> streamedKeys;
    for (const std::string &line : ReadLines(receivedPath, false)) {
        const std::vector<std::string> f = fields(line);
        if (f.size() < 6)
            continue;
        Received r{
            f[0], f[1], std::stoi(f[2]), std::stoll(f[3]), std::stod(f[4]), std::stoll(f[5])};
        streamedKeys.insert(r.bench + '\t' + r.input + '\t' + std::to_string(r.ms));
        if (r.ms >= fromMs && r.ms < toMs)
            streamed.push_back(r.arrivalMs - double(r.ms));
        received.push_back(std::move(r));
    }
    // The page draws in the frame after a reading came: the last reading of an input before the
    // frame is due, one overtaken before that frame is not. A reading counts when it came early
    // enough in the window for its frame to have been drawn in it.
    std::unordered_map<std::string, std::size_t> lastInFrame;
    for (std::size_t i = 0; i < received.size(); ++i) {
        const Received &r = received[i];
        lastInFrame[r.bench + '\t' + r.input + '\t' + std::to_string(r.frame)] = i;
    }
    const double settle = 1000; // a reading arriving in the last second may not be drawn yet
    for (const auto &[frameKey, i] : lastInFrame) {
        const Received &r = received[i];
        if (r.arrivalMs < double(fromMs) || r.arrivalMs >= double(toMs) - settle)
            continue;
        const bool visible = onScreen.count(r.bench + ' ' + r.input) > 0;
        ++(visible ? due : dueOffScreen);
        // The first time it was shown at or after its arrival.
        const auto it = shown.find(ExpectedReadings::Key(r.bench, r.input, r.reading));
        double at = -1;
        if (it != shown.end()) {
            for (const double t : it->second) {
                if (t + 1 >= r.arrivalMs && t < r.arrivalMs + 20'000) {
                    at = t;
                    break;
                }
            }
        }
        if (at < 0) {
            ++(visible ? missed : missedOffScreen);
            continue;
        }
        drawn.push_back(at - r.arrivalMs);
    }
    // Published in the window (less its last second), never brought to the page.
    for (const auto &p : expected.Between(fromMs, toMs - std::int64_t(settle))) {
        if (!streamedKeys.count(p.bench + '\t' + p.input + '\t' + std::to_string(p.ms)))
            ++notStreamed;
    }
}
