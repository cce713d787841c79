/*
 * Turns payload bytes into checked values, or into nothing at the first check that fails, so a
 * caller never gets a partly filled reading.
 */
#include "lab/reading_payload.h"

#include "core/reading.h"
#include "core/record_line.h"
#include "lab/bench_input.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace lab
{

std::optional<BenchReading> ParseReadingPayload(const QByteArray &payload, int input)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    // With the four lookups below this refuses extra members as well as missing ones.
    if (object.size() != 4)
        return std::nullopt;

    // For SingleInput the member must be present and null: a missing one is undefined, which
    // isNull does not accept.
    const QJsonValue inputValue = object.value(QLatin1String("input"));
    if (input == SingleInput
            ? !inputValue.isNull()
            : inputValue.toString() != QLatin1String(InputNames[std::size_t(input)]))
        return std::nullopt;

    const QJsonValue timeValue = object.value(QLatin1String("time"));
    if (!timeValue.isString())
        return std::nullopt;
    const auto moment = core::ParseRecordTime(timeValue.toString().toStdString());
    if (!moment)
        return std::nullopt;

    const QJsonValue readingValue = object.value(QLatin1String("reading"));
    // The negated range test also refuses NaN, and the floor test refuses 512.5, which the cast
    // would cut to 512.
    const double reading = readingValue.toDouble(-1.0);
    if (!readingValue.isDouble() || !(reading >= 0.0 && reading <= 65535.0) ||
        std::floor(reading) != reading)
        return std::nullopt;
    const auto raw = static_cast<std::uint16_t>(reading);

    const QJsonValue voltsValue = object.value(QLatin1String("volts"));
    // The volts must match the raw reading's own conversion exactly, so a sender has to write
    // enough digits to give back the same float.
    const float volts = core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF));
    if (!voltsValue.isDouble() || voltsValue.toDouble() != static_cast<double>(volts))
        return std::nullopt;

    return BenchReading{moment->utcMilliseconds, moment->utcOffsetMinutes, raw, volts};
}

std::optional<bool> ParseStatusPayload(const QByteArray &payload)
{
    if (payload == "online")
        return true;
    if (payload == "offline")
        return false;
    return std::nullopt;
}

} // namespace lab
