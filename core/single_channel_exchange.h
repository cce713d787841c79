#pragma once

#include "core/exchange.h"
#include "core/serial_line.h"
#include "firmware/voltmeter_board/src/line_protocol.h"

#include <cstdint>
#include <string>

namespace core
{

// unimeter's poll: 0xFE asks for the low byte, 0xFF for the high byte of the same reading.
class SingleChannelExchange : public Exchange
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
    void Tick() override;
    // Bytes arrived: the low byte or a completed reading (input NoInput). While idle nothing is
    // read: the bytes stay pending for the next request's read. A read that yields no byte takes
    // nothing and leaves the state as it was (RxText then empty).
    Taken Arrival() override;
    int Input() const override { return NoInput; }
    // unimeter starts every connection afresh: connect and disconnect put the exchange back to
    // idle, and a held low byte is never used.
    void ConnectionChanged() override { Reset(); }
    // Idle: a held low byte is never used, and the next tick starts afresh.
    void Resynchronise() override { Reset(); }
    void Reset() { RxState = Idle; }

    std::uint8_t RxState = Idle;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    SerialLine &line_;
};

} // namespace core
