#pragma once

#include <stdint.h>

// The bytes and rate of the serial line between the meters and the board, in one place for the
// meters, the board's firmware and the simulated boards. Plain C++11 without the standard
// library, so the firmware builds it for the chip and the Arduino IDE finds it in the sketch.
namespace line_protocol
{

constexpr uint32_t BitRate = 9600;
constexpr uint8_t BitsPerByte = 10; // start bit, 8 data bits, stop bit

constexpr uint8_t InputCount = 4;     // channel bytes 0..3 select inputs A0..A3
constexpr uint8_t RequestByte = 0xFE; // convert the selected input, reply its low byte
constexpr uint8_t NextByte = 0xFF;    // reply the high byte of that same reading

} // namespace line_protocol
