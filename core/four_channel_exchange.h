#pragma once

#include "core/exchange.h"
#include "core/exchange_timing.h"
#include "core/serial_line.h"
#include "firmware/voltmeter_board/src/line_protocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core
{

// quadmeter's poll: channel byte, a 5 ms pause the board needs to switch inputs, then 0xFE;
// the low byte answers it and 0xFF asks for the high byte. Inputs are read in turn, in the order
// of the exchange's list of inputs (0..3 unless told otherwise).
class FourChannelExchange : public Exchange
{
  public:
    static constexpr std::uint8_t RequestByte = line_protocol::RequestByte;
    static constexpr std::uint8_t NextByte = line_protocol::NextByte;
    static constexpr int ChannelCount = InputCount;
    static constexpr std::chrono::milliseconds ChannelPause{5};

    // The values of RxState: which reply the next arrival is taken as. There is no idle state.
    static constexpr std::uint8_t LowByteDue = 0;
    static constexpr std::uint8_t HighByteDue = 1;

    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    // The sleeper blocks for the channel pause; tests pass one that records instead.
    explicit FourChannelExchange(SerialLine &line, Sleeper sleeper = {});

    // The inputs to read, in turn (each 0..3, none twice; an empty list is taken as 0..3). The
    // next exchange asks for the first of them.
    void SetInputs(std::vector<std::uint8_t> inputs);
    const std::vector<std::uint8_t> &Inputs() const { return inputs_; }

    // Poll tick: channel byte, pause, request. Changes neither RxState nor Channel. When the line
    // refuses the channel byte the pause and the request are skipped: the board would answer
    // for whichever input it chose last.
    void Tick() override;
    // Bytes arrived: the low byte, or a completed reading with the input it belongs to; then
    // Channel moves on to the next input of the list. A read that yields no byte takes nothing
    // and leaves the state as it was (RxText then empty).
    Taken Arrival() override;
    int Input() const override { return Channel; }
    // quadmeter resumes where it stood: connecting and disconnecting leave the exchange as it is.
    void ConnectionChanged() override {}
    // The next byte is taken as the low byte of Channel's reading; Channel stays, so the input
    // whose reading was lost is the next one asked for.
    void Resynchronise() override { RxState = LowByteDue; }

    std::uint8_t RxState = LowByteDue;
    std::uint8_t Channel = 0;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::string RxText;

  private:
    std::uint8_t nextInput() const;

    SerialLine &line_;
    Sleeper sleep_;
    std::vector<std::uint8_t> inputs_{0, 1, 2, 3};
};

} // namespace core
