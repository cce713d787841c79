#include "trend/session_store.h"

#include <algorithm>

namespace trend
{

namespace
{

// Chunks a curve may hold beyond its share of full ones: the one being filled, and a few cut
// short by a change of UTC offset. Past this many the oldest goes even before the bound of
// readings is reached, so that memory stays bounded whatever the clock does.
constexpr std::size_t SpareChunksPerCurve = 4;

} // namespace

SessionStore::SessionStore(int curves, std::size_t capacity)
    : curves_(std::size_t(std::max(1, curves))),
      capacity_(std::max(capacity, 2 * ReadingChunk::Capacity * curves_.size())),
      maxChunks_((capacity_ + ReadingChunk::Capacity - 1) / ReadingChunk::Capacity +
                 SpareChunksPerCurve * curves_.size())
{
}

SessionStore SessionStore::Copy() const
{
    SessionStore copy(Curves(), capacity_);
    copy.curves_ = curves_;
    copy.chunks_ = chunks_;
    copy.size_ = size_;
    copy.dropped_ = dropped_;
    copy.highest_ = highest_;
    copy.latestOffset_ = latestOffset_;
    copy.lastTime_ = lastTime_;
    return copy;
}

void SessionStore::Append(int curve, std::int64_t utcMilliseconds, int utcOffsetMinutes,
                          std::uint16_t raw)
{
    if (curve < 0 || curve >= Curves())
        return;
    CurveReadings &c = curves_[std::size_t(curve)];
    const std::size_t chunksBefore = c.ChunkCount();
    c.Append(utcMilliseconds, utcOffsetMinutes, raw, spare_);
    chunks_ += c.ChunkCount() - chunksBefore;
    ++size_;
    highest_ = std::max(highest_.value_or(raw), raw);
    latestOffset_ = utcOffsetMinutes;
    lastTime_ = std::max(lastTime_.value_or(utcMilliseconds), *c.LastTime());
    while ((size_ > capacity_ || chunks_ > maxChunks_) && dropOldestChunk()) {
    }
}

bool SessionStore::dropOldestChunk()
{
    CurveReadings *oldest = nullptr;
    std::int64_t oldestTime = 0;
    for (CurveReadings &c : curves_) {
        const auto t = c.DroppableChunkTime();
        if (t && (!oldest || *t < oldestTime)) {
            oldest = &c;
            oldestTime = *t;
        }
    }
    if (!oldest) // the capacity leaves every curve two chunks, so this does not happen
        return false;
    std::size_t readings = 0;
    spare_ = oldest->DropOldestChunk(readings);
    --chunks_;
    size_ -= readings;
    dropped_ += readings;
    return true;
}

std::optional<std::int64_t> SessionStore::FirstTime() const
{
    std::optional<std::int64_t> first;
    for (const CurveReadings &c : curves_)
        if (const auto t = c.FirstTime())
            first = std::min(first.value_or(*t), *t);
    return first;
}

std::optional<std::int64_t> SessionStore::LastTime() const
{
    return lastTime_;
}

std::size_t SessionStore::MemoryBytes() const
{
    return (chunks_ + (spare_ ? 1 : 0)) * sizeof(ReadingChunk);
}

} // namespace trend
