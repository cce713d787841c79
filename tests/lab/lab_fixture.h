#pragma once

#include "core/reading.h"
#include "core/record_line.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>
#include <QString>

#include <cstdint>
#include <string>

namespace labtest
{

constexpr std::int64_t Start = 1'772'409'600'000; // 2026-03-02T00:00Z
constexpr int Offset = -180;                      // the benches' clocks: UTC-3

inline float voltsOf(std::uint16_t raw)
{
    return core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF));
}

inline core::RecordEntry entry(int input, std::int64_t ms, std::uint16_t raw)
{
    return core::RecordEntry{ms, Offset, input, raw, voltsOf(raw)};
}

// The payload exactly as a meter publishes it (its JSON record line); input -1 for "reading".
inline QByteArray payload(int input, std::int64_t ms, std::uint16_t raw)
{
    std::string line = core::RecordLine(entry(input, ms, raw), core::RecordFormat::Jsonl);
    line.pop_back();
    return QByteArray::fromStdString(line);
}

// A reading's line in a session's CSV files (without lab.csv's bench column).
inline QByteArray csvLine(int input, std::int64_t ms, std::uint16_t raw)
{
    return QByteArray::fromStdString(
        core::RecordLine(entry(input, ms, raw), core::RecordFormat::Csv));
}

// A file's whole content; a file that cannot be read fails the test.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline QByteArray topic(const QByteArray &bench, int input)
{
    return "lab/" + bench + (input < 0 ? QByteArray("/reading") : "/A" + QByteArray::number(input));
}

// A trend or sparkline point as the JSON reads back: [ms, volts].
inline QJsonArray point(std::int64_t ms, std::uint16_t raw)
{
    return QJsonArray({qint64(ms), raw * 55.0 / 1024});
}

} // namespace labtest
