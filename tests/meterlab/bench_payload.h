#pragma once

#include <QByteArray>

#include <cstdint>

// A reading's MQTT payload exactly as a bench publishes it (UTC+01:00), for tests that play a
// bench by hand.
QByteArray BenchPayload(int input, std::uint16_t reading, std::int64_t utcMs);
