#pragma once

// The trend libraries: meter_trend_model (this store, decimation, scales, the view; plain C++
// over core/), meter_trend_plot (the chart painter, pictures and meterlog's plots; Qt GUI) and
// meter_trend (the trend window; Qt Widgets). They use core/ and Qt only; the windows and
// meterlog use them, and they use neither, nor the serial line or the broker.

#include "trend/curve_readings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace trend
{

// The readings of a measuring session, per curve, for drawing and saving them: six bytes a
// reading (time and raw reading; the volts follow from the raw reading exactly), up to a bound
// past which the oldest readings go, a chunk of 4096 at a time, and are counted.
class SessionStore
{
  public:
    // A day of the four-channel meter (four inputs, one reading each 50 ms: 1 728 000) with room
    // to spare, so that a whole day is held even just after a chunk was dropped.
    static constexpr std::size_t DefaultCapacity = 1'800'000;

    // `curves` from 1; a capacity below two chunks per curve is raised to that.
    explicit SessionStore(int curves, std::size_t capacity = DefaultCapacity);

    SessionStore(SessionStore &&) = default;
    SessionStore &operator=(SessionStore &&) = default;
    // A deep copy of the readings held.
    SessionStore Copy() const;

    int Curves() const { return int(curves_.size()); }
    std::size_t Capacity() const { return capacity_; }

    // Appends a reading of curve 0..Curves()-1 (anything else is ignored). Never allocates more
    // than one chunk, and drops the oldest chunk of the session once past the bound.
    void Append(int curve, std::int64_t utcMilliseconds, int utcOffsetMinutes, std::uint16_t raw);

    const CurveReadings &Curve(int curve) const { return curves_[std::size_t(curve)]; }
    // Readings held, over every curve.
    std::size_t Size() const { return size_; }
    // Readings let go past the bound since the session started.
    std::uint64_t Dropped() const { return dropped_; }
    // The highest raw reading the session has had (it survives dropping).
    std::optional<std::uint16_t> HighestRaw() const { return highest_; }

    // The first and the last moment held, over every curve.
    std::optional<std::int64_t> FirstTime() const;
    std::optional<std::int64_t> LastTime() const;
    // The UTC offset of the latest reading (0 when empty).
    int LatestUtcOffsetMinutes() const { return latestOffset_; }

    // Bytes held in chunks (the readings' own memory).
    std::size_t MemoryBytes() const;

  private:
    bool dropOldestChunk();

    std::vector<CurveReadings> curves_;
    std::size_t capacity_;
    std::size_t maxChunks_;
    std::size_t chunks_ = 0;
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;
    std::optional<std::uint16_t> highest_;
    int latestOffset_ = 0;
    std::optional<std::int64_t> lastTime_;
    std::unique_ptr<ReadingChunk> spare_;
};

} // namespace trend
