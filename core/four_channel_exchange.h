#pragma once

#include "line_protocol.h"
#include "serial_line.h"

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

    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    struct Reading {
        std::uint8_t channel; // the input the reading belongs to, 0..3
        float volts;
    };

    // The sleeper blocks for the channel pause; tests pass one that records instead.
    explicit FourChannelExchange(SerialLine &line, Sleeper sleeper = {});

    // Poll tick: channel byte, pause, request. Changes neither RxState nor Channel.
    void Tick();
    // Bytes arrived: a completed reading, with the channel it belongs to. Throws
    // std::out_of_range when the read yields no byte (state left as it was).
    std::optional<Reading> Arrival();

    std::uint8_t RxState = 0; // 0 low byte due, 1 high byte due
    std::uint8_t Channel = 0;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    SerialLine &line_;
    Sleeper sleep_;
};

} // namespace core
