#pragma once

#include <cstdint>
#include <string>

// Turning the board's two reply bytes into volts, and volts into the text the indicator shows.
namespace core {

// Volts for the reading HighByte * 256 + LowByte on the 55 V input scale, rounded to single
// precision exactly as the meter always has: every result equals reading * 55 / 1024.
float ReadingToVolts(std::uint8_t HighByte, std::uint8_t LowByte);

// General number format, 15 significant digits, with the given decimal separator. Pure.
std::string VoltsToText(float volts, char separator);

// Same, with the process-wide decimal separator.
std::string VoltsToText(float volts);

// The process-wide decimal separator: '.' until the program sets the user's regional one.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

} // namespace core
