#pragma once

#include <cstddef>
#include <string>

// What a check of one input found: how many events it checked, and the first difference between
// the real code and its reference (empty when they agreed throughout).
struct CheckResult {
    std::size_t events = 0;
    std::string mismatch;
};
