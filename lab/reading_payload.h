#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace lab
{

// A reading as a bench published it, checked.
struct BenchReading {
    std::int64_t utcMilliseconds = 0;
    int utcOffsetMinutes = 0;
    std::uint16_t reading = 0;
    float volts = 0.0f; // ReadingToVolts of the reading, to the bit
};

// The payload of `<prefix>/<bench>/<input>`: the meters' JSON line
// {"time":"2026-03-01T21:05:09.042-03:00","input":"A2","reading":1023,"volts":54.9462890625}
// with those four keys only, the input the topic's ("A0".."A3", null on "reading"), a record
// time, a whole reading 0..65535 and exactly the volts the meters compute for it. Nothing for
// anything else.
std::optional<BenchReading> ParseReadingPayload(const QByteArray &payload, int input);

// The retained status: "online" (true) or "offline" (false); nothing for anything else.
std::optional<bool> ParseStatusPayload(const QByteArray &payload);

} // namespace lab
