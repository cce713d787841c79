#pragma once

#include <chrono>
#include <functional>

// Waiting inside a real event loop. QTest::qWait and qWaitFor sleep 10 ms between passes, which
// delays every serial arrival and so changes what a poll-and-reply exchange sees.

// Runs the event loop until the condition holds; false when the timeout ran out first. The
// timeouts are generous on purpose: they only bound a hung test, they never judge speed.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the event loop for the given time (idle in between, no spinning).
void RunEventLoopFor(std::chrono::milliseconds time);
