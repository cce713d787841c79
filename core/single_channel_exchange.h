#pragma once

#include "core/serial_line.h"
#include "firmware/voltmeter_board/src/line_protocol.h"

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

    // The values of RxState: which reply the exchange waits for.
    static constexpr std::uint8_t Idle = 0;
    static constexpr std::uint8_t LowByteDue = 1;
    static constexpr std::uint8_t HighByteDue = 2;

    explicit SingleChannelExchange(SerialLine &line) : line_(line) {}

    // Poll tick: starts a new exchange, abandoning one in progress.
    void Tick();
    // Bytes arrived: returns the volts of a completed reading. Throws std::out_of_range when
    // the read yields no byte (state left as it was).
    std::optional<float> Arrival();
    // unimeter starts every connection afresh: connect and disconnect put the exchange back to
    // idle, and a held low byte is never used.
    void Reset() { RxState = Idle; }

    std::uint8_t RxState = Idle;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    SerialLine &line_;
};

} // namespace core
