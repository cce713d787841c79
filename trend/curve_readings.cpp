/*
 * Keeps a curve's readings in a deque of chunks and finds moments in two steps: the chunks' last
 * times pick the chunk, then the chunk is searched. Append puts a reading into a new chunk at
 * once, so no stored chunk is empty, and stepping and the time lookups rely on that. A position is
 * a chunk number and an index, so dropping the front chunk shifts what it refers to.
 */
#include "trend/curve_readings.h"

#include <algorithm>
#include <vector>

namespace trend
{

CurveReadings::CurveReadings(const CurveReadings &other) : size_(other.size_)
{
    for (const auto &c : other.chunks_)
        chunks_.push_back(std::make_unique<ReadingChunk>(*c));
}

CurveReadings &CurveReadings::operator=(const CurveReadings &other)
{
    // The copy is finished before the move assignment replaces anything, so a failed allocation
    // leaves this curve as it was.
    if (this != &other)
        *this = CurveReadings(other);
    return *this;
}

CurveReadings::Position CurveReadings::Next(Position p) const
{
    // One past a chunk's last reading is written as index 0 of the next chunk, which after the
    // last chunk equals End(). Comparisons of positions need this single form.
    if (++p.index == chunks_[p.chunk]->Size())
        return {p.chunk + 1, 0};
    return p;
}

CurveReadings::Position CurveReadings::Prev(Position p) const
{
    if (p.index > 0)
        return {p.chunk, p.index - 1};
    // From End() this lands on the last reading, as End() is index 0 of the chunk past the last.
    return {p.chunk - 1, chunks_[p.chunk - 1]->Size() - 1};
}

StoredReading CurveReadings::At(Position p) const
{
    const ReadingChunk &c = *chunks_[p.chunk];
    return {c.Time(p.index), c.UtcOffsetMinutes(), c.Raw(p.index)};
}

CurveReadings::Position CurveReadings::LowerBound(std::int64_t utcMilliseconds) const
{
    // The first chunk whose last reading is at or after the moment holds the answer.
    const auto it =
        std::partition_point(chunks_.begin(), chunks_.end(), [utcMilliseconds](const auto &c) {
            // Times do not decrease from chunk to chunk, so the test splits them once. Where equal
            // times straddle two chunks, the earlier chunk is found.
            return c->LastTime() < utcMilliseconds;
        });
    if (it == chunks_.end())
        return End();
    return {std::size_t(it - chunks_.begin()), (*it)->LowerBound(utcMilliseconds)};
}

CurveReadings::Position CurveReadings::LowerBound(std::int64_t utcMilliseconds, Position from) const
{
    if (from.chunk >= chunks_.size())
        return End();
    const ReadingChunk &c = *chunks_[from.chunk];
    // The chunk of `from` is tried first and only later ones are searched, so the answer is not
    // before `from`.
    if (c.LastTime() >= utcMilliseconds)
        return {from.chunk, c.LowerBound(utcMilliseconds, from.index)};
    const auto it = std::partition_point(
        chunks_.begin() + std::ptrdiff_t(from.chunk + 1), chunks_.end(),
        [utcMilliseconds](const auto &chunk) { return chunk->LastTime() < utcMilliseconds; });
    if (it == chunks_.end())
        return End();
    return {std::size_t(it - chunks_.begin()), (*it)->LowerBound(utcMilliseconds)};
}

Extremes CurveReadings::ExtremesOf(Position from, Position to) const
{
    Extremes e;
    // From {0, 4000} to {2, 10} this joins the rest of chunk 0, all of chunk 1 and readings 0 to 9
    // of chunk 2. The join order matters, since it decides whether the minimum came first.
    while (from < to) {
        const ReadingChunk &c = *chunks_[from.chunk];
        const std::size_t end = from.chunk == to.chunk ? to.index : c.Size();
        e = Join(e, c.ExtremesOf(from.index, end));
        from = {from.chunk + 1, 0};
    }
    return e;
}

std::optional<std::int64_t> CurveReadings::FirstTime() const
{
    if (chunks_.empty())
        return std::nullopt;
    return chunks_.front()->FirstTime();
}

std::optional<std::int64_t> CurveReadings::LastTime() const
{
    if (chunks_.empty())
        return std::nullopt;
    return chunks_.back()->LastTime();
}

std::optional<std::int64_t> CurveReadings::TypicalInterval() const
{
    constexpr std::size_t Intervals = 64;
    if (size_ < 2)
        return std::nullopt;
    std::vector<std::int64_t> intervals;
    intervals.reserve(Intervals);
    Position p = Last();
    std::int64_t later = Time(p);
    while (intervals.size() < Intervals && p != Begin()) {
        p = Prev(p);
        const std::int64_t t = Time(p);
        intervals.push_back(later - t);
        later = t;
    }
    // With an even count this is the upper of the two middle values. Intervals of 1000, 1000, 1000
    // and 9000 give 1000, so one long pause does not count.
    const auto middle = intervals.begin() + std::ptrdiff_t(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

void CurveReadings::Append(std::int64_t utcMilliseconds, int utcOffsetMinutes, std::uint16_t raw,
                           std::unique_ptr<ReadingChunk> &spare)
{
    // This must precede Accepts(), which compares the moment with the chunk's first time only, not
    // its last.
    if (!chunks_.empty())
        utcMilliseconds = std::max(utcMilliseconds, chunks_.back()->LastTime());
    if (chunks_.empty() || !chunks_.back()->Accepts(utcMilliseconds, utcOffsetMinutes)) {
        std::unique_ptr<ReadingChunk> chunk =
            spare ? std::move(spare) : std::make_unique<ReadingChunk>();
        // A spare chunk still holds its old readings and summaries until it is reset.
        chunk->Reset(utcMilliseconds, utcOffsetMinutes);
        chunks_.push_back(std::move(chunk));
    }
    chunks_.back()->Append(utcMilliseconds, raw);
    ++size_;
}

std::unique_ptr<ReadingChunk> CurveReadings::DropOldestChunk(std::size_t &readings)
{
    // The curve must not be empty here.
    std::unique_ptr<ReadingChunk> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    readings = chunk->Size();
    size_ -= readings;
    return chunk;
}

std::optional<std::int64_t> CurveReadings::DroppableChunkTime() const
{
    if (chunks_.size() < 2)
        return std::nullopt;
    return chunks_.front()->FirstTime();
}

} // namespace trend
