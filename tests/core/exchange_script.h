#pragma once

#include "core/exchange.h"
#include "tests/core/fake_line.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The state an exchange ended in, as a row of a script table expects it.
template <class Exchange>
void ExpectState(const Exchange &exchange, std::uint8_t rxState, std::uint8_t lowByte,
                 std::uint8_t highByte)
{
    EXPECT_EQ(exchange.RxState, rxState);
    EXPECT_EQ(exchange.LowByte, lowByte);
    EXPECT_EQ(exchange.HighByte, highByte);
}

// An arrival whose read yields no byte has no reply to take: it takes nothing, writes nothing
// and leaves the exchange as it was, with RxText empty.
template <class Exchange> void ExpectEmptyReadChangesNothing(Exchange &exchange, FakeLine &line)
{
    const auto state = exchange.RxState;
    const auto low = exchange.LowByte;
    const auto high = exchange.HighByte;
    const int input = exchange.Input();
    const std::string written = line.timeline;
    line.pending.clear();
    const core::Taken taken = exchange.Arrival();
    EXPECT_EQ(taken.what, core::Taken::What::Nothing);
    EXPECT_EQ(taken.bytesRead, 0u);
    ExpectState(exchange, state, low, high);
    EXPECT_EQ(exchange.Input(), input);
    EXPECT_TRUE(exchange.RxText.empty());
    EXPECT_EQ(line.timeline, written);
}
