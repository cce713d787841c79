/*
 * Plays a bench's reading for tests: BenchEntry fills the record entry and BenchPayload passes it
 * to ReadingPayload.
 */
#include "tests/meterlab/bench_payload.h"

#include "core/reading.h"
#include "core/record_line.h"
#include "publish/reading_message.h"

core::RecordEntry BenchEntry(int input, std::uint16_t reading, std::int64_t utcMs)
{
    core::RecordEntry entry;
    entry.utcMilliseconds = utcMs;
    entry.utcOffsetMinutes = 60;
    entry.input = input;
    entry.reading = reading;
    // ReadingToVolts takes the high byte first: 1023 goes in as 3 and 255.
    entry.volts = core::ReadingToVolts(std::uint8_t(reading >> 8), std::uint8_t(reading & 0xff));
    return entry;
}

QByteArray BenchPayload(int input, std::uint16_t reading, std::int64_t utcMs)
{
    return platform::mqtt::ReadingPayload(BenchEntry(input, reading, utcMs));
}
