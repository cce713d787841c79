#include "boardsim/board.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace boardsim
{

namespace
{

std::uint16_t clampReading(double r)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(r), 0L, long{Board::MaxReading}));
}

double sine(double t, double period, double phase)
{
    return std::sin(2 * std::numbers::pi * t / period + phase);
}

double triangle(double t, double period)
{
    const double x = std::fmod(t / period, 1.0);
    return x < 0.5 ? 4 * x - 1 : 3 - 4 * x; // -1..1
}

} // namespace

std::uint16_t VoltsToReading(double volts)
{
    return clampReading(volts * 1024.0 / 55.0);
}

std::uint16_t Board::ReadingAt(int input, double t) const
{
    if (fixed_.at(input))
        return *fixed_.at(input);
    if (frozen_)
        t = 0;
    // Slow and different per input, so that every needle moves in its own way, and within the
    // meters' 0 to 12 V dial (reading 223 is 12 V on the 55 V scale).
    switch (input) {
    case 0:
        return clampReading(112 + 90 * sine(t, 10.0, 0));
    case 1:
        return clampReading(110 + 90 * triangle(t, 8.0));
    case 2:
        return clampReading(70 + 55 * sine(t, 6.0, 1.0));
    default:
        return clampReading(10 + 205 * std::fmod(t / 16.0, 1.0));
    }
}

std::optional<std::uint8_t> Board::Receive(std::uint8_t byte, double t)
{
    std::uint8_t reply = 0;
    if (!protocol_.Answer(
            byte, [](std::uint8_t) {}, [&](std::uint8_t input) { return ReadingAt(input, t); },
            reply))
        return std::nullopt;
    return reply;
}

} // namespace boardsim
