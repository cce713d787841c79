#pragma once

#include "fake_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

// Plays a script of events against an exchange on a FakeLine. Steps, separated by blanks:
//   T        poll tick
//   A:hex    the board's bytes arrive and the arrival handler runs
//   P:hex    bytes arrive while no arrival is delivered (an error box is open)
//   !        the line refuses the next write
//   R        the window disconnects and connects again
// Each exchange's test says what an arrival records and what a reconnect does to it.
struct ExchangeScript {
    FakeLine &line;
    std::function<void()> tick;
    std::function<void()> arrival;
    std::function<void()> reconnect;

    void Play(const std::string &steps) const
    {
        std::istringstream in(steps);
        std::string step;
        while (in >> step) {
            if (step == "T") {
                tick();
            } else if (step == "R") {
                reconnect();
            } else if (step == "!") {
                ++line.refuseWrites;
            } else if (step.rfind("P:", 0) == 0) {
                line.pending += FakeLine::Bytes(step.substr(2));
            } else if (step.rfind("A:", 0) == 0) {
                line.pending += FakeLine::Bytes(step.substr(2));
                arrival();
            } else {
                ADD_FAILURE() << "bad step " << step;
            }
        }
    }
};
