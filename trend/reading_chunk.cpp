#include "trend/reading_chunk.h"

#include <algorithm>

namespace trend
{

void ReadingChunk::Reset(std::int64_t firstMilliseconds, int utcOffsetMinutes)
{
    base_ = firstMilliseconds;
    utcOffsetMinutes_ = utcOffsetMinutes;
    size_ = 0;
    all_ = {};
    groups_.fill({});
    blocks_.fill({});
}

std::size_t ReadingChunk::LowerBound(std::int64_t utcMilliseconds) const
{
    if (utcMilliseconds <= base_)
        return 0;
    if (utcMilliseconds - base_ > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        return size_;
    const auto offset = static_cast<std::uint32_t>(utcMilliseconds - base_);
    return std::size_t(std::lower_bound(offsets_.begin(), offsets_.begin() + size_, offset) -
                       offsets_.begin());
}

Extremes ReadingChunk::scan(std::size_t from, std::size_t to) const
{
    Extremes e;
    if (from >= to)
        return e;
    // Written to compile to conditional moves: noisy readings would mispredict every branch.
    std::uint16_t low = raws_[from], high = low;
    std::size_t lowAt = from, highAt = from;
    for (std::size_t i = from + 1; i < to; ++i) {
        const std::uint16_t r = raws_[i];
        lowAt = r < low ? i : lowAt;
        low = r < low ? r : low;
        highAt = r > high ? i : highAt;
        high = r > high ? r : high;
    }
    e.min = low;
    e.max = high;
    e.minFirst = lowAt <= highAt;
    return e;
}

std::size_t ReadingChunk::LowerBound(std::int64_t utcMilliseconds, std::size_t from) const
{
    if (from >= size_ || Time(from) >= utcMilliseconds)
        return std::min<std::size_t>(from, size_);
    if (utcMilliseconds - base_ > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        return size_;
    const auto offset = static_cast<std::uint32_t>(utcMilliseconds - base_);
    // Readings come at a steady pace, so the place is first guessed from the pace so far, then
    // found by strides that double from there until they pass the moment and a binary search in
    // the last stride. The steps stay near the guess, in memory the cache already holds.
    std::size_t below = from;
    const std::uint32_t first = offsets_[from], last = offsets_[size_ - 1];
    if (last > first && offset <= last) {
        const auto guess =
            from + std::size_t(std::uint64_t(offset - first) * (size_ - 1 - from) / (last - first));
        if (guess > from && guess < size_ && offsets_[guess - 1] < offset) {
            if (offsets_[guess] >= offset)
                return guess;
            below = guess;
        }
    }
    std::size_t step = 1;
    while (below + step < size_ && offsets_[below + step] < offset) {
        below += step;
        step *= 2;
    }
    const auto begin = offsets_.begin() + std::ptrdiff_t(below + 1);
    const auto end = offsets_.begin() + std::ptrdiff_t(std::min<std::size_t>(below + step, size_));
    return std::size_t(std::lower_bound(begin, end, offset) - offsets_.begin());
}

Extremes ReadingChunk::ExtremesOf(std::size_t from, std::size_t to) const
{
    to = std::min<std::size_t>(to, size_);
    if (from == 0 && to == size_)
        return all_;
    Extremes e;
    if (from >= to)
        return e;
    // Readings one by one up to a block boundary, blocks up to a group boundary, whole groups,
    // then blocks and readings again.
    const auto up = [](std::size_t i, std::size_t n) { return (i + n - 1) / n * n; };
    const auto down = [](std::size_t i, std::size_t n) { return i / n * n; };
    std::size_t i = from;
    const std::size_t blocksFrom = std::min(up(i, BlockSize), to);
    e = scan(i, blocksFrom);
    i = blocksFrom;
    const std::size_t blocksTo = down(to, BlockSize);
    if (i < blocksTo) {
        const std::size_t groupsFrom = std::min(up(i, GroupSize), blocksTo);
        for (; i < groupsFrom; i += BlockSize)
            e = Join(e, blocks_[i / BlockSize]);
        const std::size_t groupsTo = down(to, GroupSize);
        for (; i < groupsTo; i += GroupSize)
            e = Join(e, groups_[i / GroupSize]);
        for (; i < blocksTo; i += BlockSize)
            e = Join(e, blocks_[i / BlockSize]);
    }
    return Join(e, scan(i, to));
}

} // namespace trend
