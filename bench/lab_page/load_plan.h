#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>

// What the load publishes, as quadmeter and meterlog do at their pace: each bench a reading every
// 50 ms, its inputs A0..A3 in turn, so each input every 200 ms. Each input's reading counts up by
// one from a start of its own, wrapping within the gauges' scale (0..12 V: readings 0..223, as a
// lab's circuits read), so that the volts a page shows tell which reading it is: the same value
// comes back only after 224 readings, 44.8 s later. The benches' moments are spread over the
// 50 ms so that the broker sees an even flow, not bursts.
class LoadPlan
{
  public:
    static constexpr std::chrono::microseconds Period{50'000};
    static constexpr int Inputs = 4;
    static constexpr int ReadingCycle = 224;

    explicit LoadPlan(int benches) : benches_(benches) {}
    int Benches() const { return benches_; }

    // "bench01".."bench99", "bench100"...
    static QByteArray BenchName(int bench);
    // When bench's first reading falls, after the start: its share of the period.
    std::chrono::microseconds Phase(int bench) const;
    // The input of the bench's k-th reading (k from 0) and its reading.
    static int Input(std::uint64_t k) { return int(k % Inputs); }
    static std::uint16_t Reading(int bench, std::uint64_t k);

  private:
    int benches_;
};
