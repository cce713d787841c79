/*
 * Times turning a two-byte reading into volts and volts into text, first together and then each
 * alone, so that the combined cost can be split between them. All three cases walk the same table
 * of readings, filled on first use and before the timed loops, so the sine costs them nothing.
 */
#include "core/reading.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Readings a 10-bit converter gives while a needle sweeps: a slow sine over 0..1023.
std::vector<std::uint16_t> RealisticReadings()
{
    // The loops below mask their index with 4095, so this size and that mask must change together.
    // One sweep takes about 511 readings (2 pi / 0.0123), which makes about eight in the table.
    std::vector<std::uint16_t> readings(4096);
    for (std::size_t i = 0; i < readings.size(); ++i)
        readings[i] =
            static_cast<std::uint16_t>(std::lround(511.5 + 511.5 * std::sin(0.0123 * double(i))));
    return readings;
}

const std::vector<std::uint16_t> &Readings()
{
    static const std::vector<std::uint16_t> readings = RealisticReadings();
    return readings;
}

void ReadingToVoltsAndText(benchmark::State &state)
{
    const auto &readings = Readings();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division: 4095 gives the last entry, 4096 gives 0
        // again.
        const std::uint16_t r = readings[i++ & 4095];
        const float volts = core::ReadingToVolts(static_cast<std::uint8_t>(r >> 8),
                                                 static_cast<std::uint8_t>(r & 0xFF));
        benchmark::DoNotOptimize(core::VoltsToText(volts));
    }
    state.SetLabel("per reading");
}

void ReadingToVoltsOnly(benchmark::State &state)
{
    const auto &readings = Readings();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint16_t r = readings[i++ & 4095];
        benchmark::DoNotOptimize(core::ReadingToVolts(static_cast<std::uint8_t>(r >> 8),
                                                      static_cast<std::uint8_t>(r & 0xFF)));
    }
}

void VoltsToTextOnly(benchmark::State &state)
{
    // Worked out ahead of the loop, so that the text conversion alone is timed.
    std::vector<float> volts;
    for (const std::uint16_t r : Readings())
        volts.push_back(core::ReadingToVolts(static_cast<std::uint8_t>(r >> 8),
                                             static_cast<std::uint8_t>(r & 0xFF)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(core::VoltsToText(volts[i++ & 4095]));
}

} // namespace

BENCHMARK(ReadingToVoltsAndText);
BENCHMARK(ReadingToVoltsOnly);
BENCHMARK(VoltsToTextOnly);

BENCHMARK_MAIN();
