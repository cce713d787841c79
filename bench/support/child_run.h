#pragma once

#include <string>
#include <vector>

// A bench that measures in a fresh process runs itself again with other arguments: what the
// child prints on standard output, and its peak resident memory.
struct ChildResult {
    std::string out;
    long maxRssKb = 0;
};

ChildResult RunChild(const char *self, std::vector<std::string> args);
