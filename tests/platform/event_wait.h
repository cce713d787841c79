#pragma once

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds; false when the timeout ran out first. The
// timeouts are generous on purpose: they only bound a hung test, they never judge speed.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the event loop for the given time (idle in between, no spinning).
void RunEventLoopFor(std::chrono::milliseconds time);
