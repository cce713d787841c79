/*
 * Holds consecutively numbered messages in a deque, so that Since() finds its start by
 * subtraction, without a search.
 */
#include "lab/replay_ring.h"

namespace lab
{

void ReplayRing::Append(std::uint64_t seq, QByteArray message)
{
    bytes_ += std::size_t(message.size());
    messages_.emplace_back(seq, std::move(message));
    lastSeq_ = seq;
    // The byte limit alone never empties the ring: one message larger than MaxBytes stays.
    while (messages_.size() > capacity_ || (bytes_ > MaxBytes && messages_.size() > 1)) {
        bytes_ -= std::size_t(messages_.front().second.size());
        messages_.pop_front();
    }
}

std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>>
ReplayRing::Since(std::uint64_t seq) const
{
    if (seq > lastSeq_)
        return std::nullopt; // not ours: a later number than any given
    const std::uint64_t firstHeld = messages_.empty() ? lastSeq_ + 1 : messages_.front().first;
    if (seq + 1 < firstHeld)
        return std::nullopt; // some are gone
    std::vector<std::pair<std::uint64_t, QByteArray>> result;
    result.reserve(std::size_t(lastSeq_ - seq));
    // Holding 5 to 9, Since(6) starts at offset 2, message 7; Since(4) gives all five and Since(3)
    // nothing.
    for (auto it = messages_.begin() + std::ptrdiff_t(seq + 1 - firstHeld); it != messages_.end();
         ++it)
        result.push_back(*it);
    return result;
}

} // namespace lab
