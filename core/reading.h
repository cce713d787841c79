#pragma once

#include <cstdint>
#include <limits>
#include <string>

// Turning the board's two reply bytes into volts, and volts into the text the indicator shows.
namespace core
{

inline constexpr float ConverterFullScale = 5.0f;
inline constexpr float ConverterStep = 0.0009765625f; // 1/1024: one count of a 10-bit converter

// 11.00000011 as the meter has always held it in extended precision: significand
// 0xB000001D87247D14 with binary exponent 3 (biased 0x4002). Built from the significand so
// that the value is exact rather than whatever the compiler's decimal parsing yields.
inline constexpr std::uint64_t InputScaleSignificand = 0xB000001D87247D14ULL;
inline constexpr long double InputScale =
    static_cast<long double>(InputScaleSignificand) * 0x1p-60L;

// Where long double has a 64-bit significand (x86) the constant must be held bit for bit.
// Elsewhere the final rounding to float hides the difference for every reading.
static_assert(std::numeric_limits<long double>::digits < 64 ||
                  InputScale * 0x1p60L == static_cast<long double>(InputScaleSignificand),
              "InputScale must be held exactly");
static_assert(InputScale > 11.0000001100000013L && InputScale < 11.0000001100000014L);

// The board's reading from its two reply bytes, both taken as unsigned: 0..65535.
constexpr std::uint16_t ReadingOf(std::uint8_t HighByte, std::uint8_t LowByte)
{
    return static_cast<std::uint16_t>(std::uint32_t{HighByte} * 256u + std::uint32_t{LowByte});
}

// Volts for the reading HighByte * 256 + LowByte on the 55 V input scale, rounded to single
// precision exactly as the meter always has: every result equals reading * 55 / 1024.
float ReadingToVolts(std::uint8_t HighByte, std::uint8_t LowByte);

// General number format, 15 significant digits, with the given decimal separator. Pure.
std::string VoltsToText(float volts, char separator);

// The same general format for any double (a float widens to it exactly). Not-a-number and
// infinities, which no reading gives, come out as "NAN", "INF" and "-INF".
std::string NumberToText(double value, char separator);

// Same as the first, with the process-wide decimal separator.
std::string VoltsToText(float volts);

// The process-wide decimal separator: '.' until the program sets the user's regional one.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

} // namespace core
