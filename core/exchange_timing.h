#pragma once

#include "firmware/voltmeter_board/src/line_protocol.h"

#include <chrono>

// The figures of the meters' exchanges with the board, in one place for both windows and
// meterlog. The line's rate and inputs are the board's own.
namespace core
{

// Bits per second on the serial line.
inline constexpr int BitRate = int(line_protocol::BitRate);
// Converter inputs A0..A3 the four-channel exchange reads.
inline constexpr int InputCount = line_protocol::InputCount;
// The port list offers "COM1" to "COM9".
inline constexpr int PortCount = 9;

// unimeter polls its input every 100 ms.
inline constexpr std::chrono::milliseconds SingleChannelPollPeriod{100};
// quadmeter polls one input every 50 ms, so each of the four every 200 ms.
inline constexpr std::chrono::milliseconds FourChannelPollPeriod{50};

} // namespace core
