#pragma once

#include <cstdint>

namespace lab
{

// A moment as meterlab sees it on two clocks: the lab's wall clock (UTC milliseconds, which a
// reading's time is compared with, and which may be set back or forward) and a steady clock
// that never steps (milliseconds from any start), on which freshness is judged. Given as one
// number, both clocks read it: tests whose clocks agree say so in one number.
struct LabTime {
    std::int64_t utcMs = 0;
    std::int64_t steadyMs = 0;

    LabTime(std::int64_t both) : utcMs(both), steadyMs(both) {} // NOLINT: one number, both clocks
    LabTime(std::int64_t utc, std::int64_t steady) : utcMs(utc), steadyMs(steady) {}
};

} // namespace lab
