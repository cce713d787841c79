#pragma once

#include "trend/extremes.h"
#include "trend/reading_chunk.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace trend
{

// One reading as the session gives it back.
struct StoredReading {
    std::int64_t utcMilliseconds = 0;
    int utcOffsetMinutes = 0;
    std::uint16_t raw = 0;
};

// The readings of one curve in time order, in chunks; the session drops whole chunks from the
// front when it reaches its bound.
class CurveReadings
{
  public:
    // Where a reading is. Valid until the next Append or drop.
    struct Position {
        std::size_t chunk = 0;
        std::size_t index = 0;
        auto operator<=>(const Position &) const = default;
    };

    CurveReadings() = default;
    // A deep copy (for saving a session on another thread while this one goes on).
    CurveReadings(const CurveReadings &other);
    CurveReadings &operator=(const CurveReadings &other);
    CurveReadings(CurveReadings &&) = default;
    CurveReadings &operator=(CurveReadings &&) = default;

    bool Empty() const { return chunks_.empty(); }
    std::size_t Size() const { return size_; }
    std::size_t ChunkCount() const { return chunks_.size(); }

    Position Begin() const { return {}; }
    Position End() const { return {chunks_.size(), 0}; }
    Position Next(Position p) const;
    Position Prev(Position p) const; // p after Begin()
    Position Last() const { return Prev(End()); }

    std::int64_t Time(Position p) const { return chunks_[p.chunk]->Time(p.index); }
    std::uint16_t Raw(Position p) const { return chunks_[p.chunk]->Raw(p.index); }
    StoredReading At(Position p) const;

    // The first reading at or after the moment (End() when none); the second form looks from
    // `from` on, cheaply when the answer is near.
    Position LowerBound(std::int64_t utcMilliseconds) const;
    Position LowerBound(std::int64_t utcMilliseconds, Position from) const;
    // Extremes of the readings in [from, to).
    Extremes ExtremesOf(Position from, Position to) const;

    std::optional<std::int64_t> FirstTime() const;
    std::optional<std::int64_t> LastTime() const;
    // The median time between the latest readings (up to 64 of them), the curve's poll period in
    // practice; nothing with fewer than two readings.
    std::optional<std::int64_t> TypicalInterval() const;

    // Appends a reading; a moment earlier than the last one (the system clock set back) is
    // taken as the last one, so that the curve stays in time order. `spare` is a chunk to reuse
    // when a new one is needed (taken over), or null.
    void Append(std::int64_t utcMilliseconds, int utcOffsetMinutes, std::uint16_t raw,
                std::unique_ptr<ReadingChunk> &spare);
    // Removes the oldest chunk and returns it with its reading count.
    std::unique_ptr<ReadingChunk> DropOldestChunk(std::size_t &readings);
    // The first moment of the oldest chunk, when there are two chunks or more (one that may be
    // dropped without emptying the curve).
    std::optional<std::int64_t> DroppableChunkTime() const;

  private:
    std::deque<std::unique_ptr<ReadingChunk>> chunks_;
    std::size_t size_ = 0;
};

} // namespace trend
