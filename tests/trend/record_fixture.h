#pragma once

#include "core/reading.h"
#include "core/record_line.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Known sessions written as records, the way meterlog writes them.
namespace trendtest
{

// 2026-03-01T10:00:00-03:00
inline constexpr std::int64_t SessionStart = 1'772'370'000'000;
inline constexpr int Offset = -180;

inline std::uint16_t RawFor(double volts)
{
    return std::uint16_t(volts * 1024.0 / 55.0 + 0.5);
}

inline core::RecordEntry Entry(std::int64_t t, int input, std::uint16_t raw)
{
    core::RecordEntry e;
    e.utcMilliseconds = t;
    e.utcOffsetMinutes = Offset;
    e.input = input;
    e.reading = raw;
    e.volts = core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF));
    return e;
}

// Ten minutes of quadmeter, one input every 50 ms: A0 steps from 2 V to 8 V at minute 5, A1
// ramps from 0 to 10 V, A2 holds 5 V but pauses from minute 4 to minute 6, A3 holds 1 V.
inline constexpr std::int64_t Minute = 60'000;
inline double SessionVolts(int input, std::int64_t sinceStart)
{
    switch (input) {
    case 0:
        return sinceStart < 5 * Minute ? 2.0 : 8.0;
    case 1:
        return 10.0 * double(sinceStart) / double(10 * Minute);
    case 2:
        return 5.0;
    default:
        return 1.0;
    }
}
inline bool InGap(int input, std::int64_t sinceStart)
{
    return input == 2 && sinceStart >= 4 * Minute && sinceStart < 6 * Minute;
}

// Calls `reading` for each reading of the known session, in time order.
inline void ForEachSessionReading(const std::function<void(const core::RecordEntry &)> &reading)
{
    for (std::int64_t t = 0; t <= 10 * Minute; t += 50) {
        const int input = int(t / 50 % 4);
        if (!InGap(input, t))
            reading(Entry(SessionStart + t, input, RawFor(SessionVolts(input, t))));
    }
}

inline bool WriteSessionRecord(const QString &path, core::RecordFormat format)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::string text = format == core::RecordFormat::Csv ? std::string(core::CsvHeader()) : "";
    ForEachSessionReading([&](const core::RecordEntry &e) { text += core::RecordLine(e, format); });
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace trendtest
