#pragma once

#include "trend/extremes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace trend
{

// Up to 4096 readings of one curve, in time order, six bytes each: the moment as milliseconds
// after the chunk's first reading and the raw reading. Every 16 readings keep their extremes,
// every 256 too, and so does the whole chunk, so that the extremes of any stretch cost a few
// dozen steps however many readings it spans.
class ReadingChunk
{
  public:
    static constexpr std::size_t Capacity = 4096;
    static constexpr std::size_t BlockSize = 16;
    static constexpr std::size_t Blocks = Capacity / BlockSize;
    static constexpr std::size_t GroupSize = 256;
    static constexpr std::size_t Groups = Capacity / GroupSize;

    // Empty again, for readings from the given moment on at the given UTC offset.
    void Reset(std::int64_t firstMilliseconds, int utcOffsetMinutes);

    // Whether a reading at that moment and offset can be appended here: room left, the same
    // offset, and a moment that the 32-bit offsets reach.
    bool Accepts(std::int64_t utcMilliseconds, int utcOffsetMinutes) const
    {
        return size_ < Capacity && utcOffsetMinutes == utcOffsetMinutes_ &&
               utcMilliseconds >= base_ &&
               utcMilliseconds - base_ <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
    }
    // A reading no earlier than the last one, that Accepts().
    void Append(std::int64_t utcMilliseconds, std::uint16_t raw)
    {
        offsets_[size_] = static_cast<std::uint32_t>(utcMilliseconds - base_);
        raws_[size_] = raw;
        blocks_[size_ / BlockSize].Append(raw);
        groups_[size_ / GroupSize].Append(raw);
        all_.Append(raw);
        ++size_;
    }

    std::size_t Size() const { return size_; }
    bool Full() const { return size_ == Capacity; }
    int UtcOffsetMinutes() const { return utcOffsetMinutes_; }
    std::int64_t Time(std::size_t i) const { return base_ + offsets_[i]; }
    std::uint16_t Raw(std::size_t i) const { return raws_[i]; }
    std::int64_t FirstTime() const { return base_; }
    std::int64_t LastTime() const { return Time(size_ - 1); }

    // The first reading at or after the moment; Size() when there is none. The second form
    // looks from `from` on, cheaply when the answer is near (as for the next pixel column).
    std::size_t LowerBound(std::int64_t utcMilliseconds) const;
    std::size_t LowerBound(std::int64_t utcMilliseconds, std::size_t from) const;
    // Extremes of readings [from, to).
    Extremes ExtremesOf(std::size_t from, std::size_t to) const;
    const Extremes &AllExtremes() const { return all_; }

  private:
    Extremes scan(std::size_t from, std::size_t to) const;

    std::int64_t base_ = 0;
    int utcOffsetMinutes_ = 0;
    std::uint32_t size_ = 0;
    Extremes all_;
    std::array<Extremes, Groups> groups_{};
    std::array<Extremes, Blocks> blocks_{};
    std::array<std::uint32_t, Capacity> offsets_{};
    std::array<std::uint16_t, Capacity> raws_{};
};

} // namespace trend
