#pragma once

#include <chrono>
#include <functional>

// Waiting inside a real event loop. QTest::qWait and qWaitFor sleep 10 ms between passes, which
// delays every serial arrival and so changes what a poll-and-reply exchange sees.

// Runs the event loop until the condition holds; false when the timeout ran out first. The
// timeouts are generous on purpose: they only bound a hung test, they never judge speed.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the event loop for the given time (idle in between, no spinning). For a handler that
// stands in for a modal box; a test that waits for something uses WaitUntil.
void RunEventLoopFor(std::chrono::milliseconds time);

// Runs what is ready now (queued calls, posted events, ready notifiers) and returns without
// waiting: after it, whatever an event already under way would have caused has happened.
void RunPendingEvents();
