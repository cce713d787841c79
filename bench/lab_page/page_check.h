#pragma once

#include "bench/lab_page/expected_readings.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// What the page showed, held against what was published. Two files from the page's probe:
//   painted:  "<meter's name>\t<aria-valuenow>\t<ms>" each time a meter took a new value, ms
//             when the frame that drew it was done (UTC);
//   received: "<bench>\t<input>\t<reading>\t<ms of the reading>\t<arrival ms>\t<frame>" for each
//             reading the page's stream brought, the frame counted by the page's
//             requestAnimationFrame.
// Only what falls in [fromMs, toMs) counts.
struct PageTally {
    long long painted = 0;      // new values shown
    long long unknown = 0;      // a value no reading of that meter published before it
    long long due = 0;          // readings the page had to show: the last of its input in a frame
    long long missed = 0;       // of those, never shown
    long long dueOffScreen = 0; // the same for meters off the screen (scrolled away)
    long long missedOffScreen = 0;
    long long notStreamed = 0;     // published in the window, never brought by the page's stream
    std::vector<double> latencies; // shown minus the reading's time (publisher's clock), ms
    std::vector<double> streamed;  // arrival at the page minus the reading's time, ms
    std::vector<double> drawn;     // shown minus arrival at the page, ms

    // onScreen: the meters' names ("bench07 A2") on the screen as the window began.
    void Check(const ExpectedReadings &expected, const std::string &paintedPath,
               const std::string &receivedPath, std::int64_t fromMs, std::int64_t toMs,
               const std::unordered_set<std::string> &onScreen);
};

// Volts as the page gives them back to the reading they stand for (reading * 55 / 1024).
int VoltsToReading(double volts);
