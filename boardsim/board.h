#pragma once

#include "firmware/voltmeter_board/board_protocol.h"

#include <array>
#include <cstdint>
#include <optional>

namespace boardsim
{

// The board's side of the protocol, answered by the firmware's own protocol logic: channel bytes
// 0..3 pick the input, 0xFE answers the low byte of a fresh reading of that input, 0xFF the high
// byte of that same reading, the rest is ignored. The inputs are waveforms or held readings.
class Board
{
  public:
    static constexpr int InputCount = BoardProtocol::InputCount;
    static constexpr int MaxReading = 1023; // 10-bit converter

    // Reading of an input at time t (seconds since start), by default a slow waveform.
    std::uint16_t ReadingAt(int input, double t) const;

    // One received byte at time t: the reply byte, if the byte asks for one.
    std::optional<std::uint8_t> Receive(std::uint8_t byte, double t);

    // Holds an input at a reading (beyond 10 bits allowed, for tests of the program's side).
    void SetReading(int input, std::uint16_t reading) { fixed_.at(input) = reading; }
    // Holds every input not set otherwise at its waveform's starting value.
    void FreezeWaveforms() { frozen_ = true; }

    int Selected() const { return protocol_.Input(); }

  private:
    std::array<std::optional<std::uint16_t>, InputCount> fixed_{};
    bool frozen_ = false;
    BoardProtocol protocol_;
};

// Volts on the meter's 55 V scale to the reading the board would send, round(v * 1024 / 55),
// clamped to 0..1023.
std::uint16_t VoltsToReading(double volts);

} // namespace boardsim
