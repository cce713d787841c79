#pragma once

#include "tests/support/event_wait.h"
#include "quadmeter/tform1.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <sstream>

// Whether quadmeter's four gauges show these volts, A0 to A3 each on its own gauge; a failure
// says what each one shows.
inline ::testing::AssertionResult GaugesShow(const quadmeter::TForm1 &form,
                                             const std::array<float, 4> &volts)
{
    bool all = true;
    std::ostringstream shown;
    shown.precision(9);
    for (int input = 0; input < 4; ++input) {
        const float position = form.Gauge(input)->Position();
        all = all && position == volts[input];
        shown << (input ? ", " : "") << 'A' << input << ' ' << position << " V (wanted "
              << volts[input] << " V)";
    }
    if (all)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the gauges show " << shown.str();
}

// Runs the event loop until the four gauges show these volts, or the timeout runs out.
inline ::testing::AssertionResult GaugesComeToShow(const quadmeter::TForm1 &form,
                                                   const std::array<float, 4> &volts,
                                                   std::chrono::milliseconds timeout)
{
    WaitUntil([&] { return bool(GaugesShow(form, volts)); }, timeout);
    return GaugesShow(form, volts);
}
