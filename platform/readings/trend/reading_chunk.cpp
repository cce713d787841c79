/*
 * Keeps a stretch of readings as offsets from a base time and answers two questions about it:
 * where a moment falls, and what the extremes are over an index range.
 */
#include "platform/readings/trend/reading_chunk.h"

#include <algorithm>

namespace trend
{

void ReadingChunk::Reset(std::int64_t firstMilliseconds, int utcOffsetMinutes)
{
    base_ = firstMilliseconds;
    utcOffsetMinutes_ = utcOffsetMinutes;
    // Old offsets and raws stay in place, out of reach of both readers below once the size is
    // zero.
    size_ = 0;
    all_ = {};
    blocks_.fill({});
}

std::size_t ReadingChunk::LowerBound(std::int64_t utcMilliseconds) const
{
    if (utcMilliseconds <= base_)
        return 0;
    // Past the 32-bit range the narrowing below would wrap round to a wrong, early offset.
    if (utcMilliseconds - base_ > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        return size_;
    const auto offset = static_cast<std::uint32_t>(utcMilliseconds - base_);
    return std::size_t(std::lower_bound(offsets_.begin(), offsets_.begin() + size_, offset) -
                       offsets_.begin());
}

Extremes ReadingChunk::ExtremesOf(std::size_t from, std::size_t to) const
{
    to = std::min<std::size_t>(to, size_);
    if (from == 0 && to == size_)
        return all_;
    Extremes e;
    if (from >= to)
        return e;
    // Readings one by one up to the next block boundary, whole blocks from their summary, the
    // rest one by one again.
    const std::size_t firstWhole = (from + BlockSize - 1) / BlockSize * BlockSize;
    // With blocks of 4, from = 3 and to = 10 give firstWhole 4 and endWhole 8: reading 3, block 1,
    // then readings 8 and 9.
    const std::size_t endWhole = to / BlockSize * BlockSize;
    if (firstWhole >= endWhole) {
        for (std::size_t i = from; i < to; ++i)
            e.Append(raws_[i]);
        return e;
    }
    for (std::size_t i = from; i < firstWhole; ++i)
        e.Append(raws_[i]);
    for (std::size_t b = firstWhole / BlockSize; b < endWhole / BlockSize; ++b)
        e = Join(e, blocks_[b]);
    for (std::size_t i = endWhole; i < to; ++i)
        e.Append(raws_[i]);
    return e;
}

} // namespace trend
