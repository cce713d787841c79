#pragma once

#include "core/record_line.h"

#include <QByteArray>

#include <cstdint>

// A bench's reading (UTC+01:00), and its MQTT payload exactly as a bench publishes it, for tests
// that play a bench by hand.
core::RecordEntry BenchEntry(int input, std::uint16_t reading, std::int64_t utcMs);
QByteArray BenchPayload(int input, std::uint16_t reading, std::int64_t utcMs);
