#pragma once

#include "line_protocol.h"
#include "serial_line.h"

#include <cstdint>
#include <optional>
#include <string>

namespace core
{

// unimeter's poll: 0xFE asks for the low byte, 0xFF for the high byte of the same reading.
class SingleChannelExchange
{
  public:
    static constexpr std::uint8_t RequestByte = line_protocol::RequestByte;
    static constexpr std::uint8_t NextByte = line_protocol::NextByte;

    explicit SingleChannelExchange(SerialLine &line) : line_(line) {}

    // Poll tick: starts a new exchange, abandoning one in progress.
    void Tick();
    // Bytes arrived: returns the volts of a completed reading. Throws std::out_of_range when
    // the read yields no byte (state left as it was).
    std::optional<float> Arrival();
    // Connect and disconnect put the exchange back to idle.
    void Reset() { RxState = 0; }

    std::uint8_t RxState = 0; // 0 idle, 1 low byte due, 2 high byte due
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    SerialLine &line_;
};

} // namespace core
