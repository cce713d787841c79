#pragma once

#include "core/serial_line.h"
#include "firmware/voltmeter_board/src/line_protocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace core
{

// quadmeter's poll: channel byte, a 5 ms pause the board needs to switch inputs, then 0xFE;
// the low byte answers it and 0xFF asks for the high byte. Inputs are read in turn 0..3.
class FourChannelExchange
{
  public:
    static constexpr std::uint8_t RequestByte = line_protocol::RequestByte;
    static constexpr std::uint8_t NextByte = line_protocol::NextByte;
    static constexpr int ChannelCount = 4;
    static constexpr std::chrono::milliseconds ChannelPause{5};

    // The values of RxState: which reply the next arrival is taken as. There is no idle state.
    static constexpr std::uint8_t LowByteDue = 0;
    static constexpr std::uint8_t HighByteDue = 1;

    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    struct Reading {
        std::uint8_t channel; // the input the reading belongs to, 0..3
        float volts;
    };

    // The sleeper blocks for the channel pause; tests pass one that records instead.
    explicit FourChannelExchange(SerialLine &line, Sleeper sleeper = {});

    // Poll tick: channel byte, pause, request. Changes neither RxState nor Channel. When the line
    // refuses the channel byte the pause and the request are skipped: the board would answer
    // for whichever input it chose last.
    void Tick();
    // Bytes arrived: a completed reading, with the channel it belongs to. Throws
    // std::out_of_range when the read yields no byte (state left as it was).
    std::optional<Reading> Arrival();

    // quadmeter resumes where it stood: connecting and disconnecting leave both as they are.
    std::uint8_t RxState = LowByteDue;
    std::uint8_t Channel = 0;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    SerialLine &line_;
    Sleeper sleep_;
};

} // namespace core
