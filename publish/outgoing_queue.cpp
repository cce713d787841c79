#include "publish/outgoing_queue.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace platform::mqtt
{

bool OutgoingQueue::Push(OutgoingMessage message)
{
    if (Size() < capacity_) {
        entries_.push_back({std::move(message), nextSequence_++, false});
        return false;
    }
    ++dropped_;
    // What the connection holds already reaches the broker whatever we do here: the oldest
    // reading not yet handed over gives way, and when every one is with the connection, the
    // new one does.
    const std::size_t oldest = firstUnsent();
    if (oldest == entries_.size())
        return true;
    entries_.erase(entries_.begin() + std::ptrdiff_t(oldest));
    popConfirmedFront();
    entries_.push_back({std::move(message), nextSequence_++, false});
    return true;
}

std::size_t OutgoingQueue::firstUnsent()
{
    // After a lost connection the cursor walks again over messages confirmed out of order.
    while (cursor_ < entries_.size() && entries_[cursor_].confirmed)
        ++cursor_;
    return cursor_;
}

const OutgoingMessage *OutgoingQueue::NextUnsent()
{
    const std::size_t next = firstUnsent();
    return next < entries_.size() ? &entries_[next].message : nullptr;
}

void OutgoingQueue::MarkSent(int id)
{
    if (NextUnsent() == nullptr)
        return;
    ids_[id] = entries_[cursor_].sequence;
    ++cursor_;
}

void OutgoingQueue::Confirm(int id)
{
    const auto it = ids_.find(id);
    if (it == ids_.end())
        return;
    const std::uint64_t sequence = it->second;
    ids_.erase(it);
    // Sequences rise along the queue, with gaps where readings were dropped.
    const auto entry =
        std::lower_bound(entries_.begin(), entries_.end(), sequence,
                         [](const Entry &e, std::uint64_t wanted) { return e.sequence < wanted; });
    if (entry == entries_.end() || entry->sequence != sequence || entry->confirmed)
        return;
    entry->confirmed = true;
    ++confirmedInside_;
    popConfirmedFront();
}

void OutgoingQueue::ConnectionLost()
{
    ids_.clear();
    cursor_ = 0;
}

void OutgoingQueue::popConfirmedFront()
{
    while (!entries_.empty() && entries_.front().confirmed) {
        entries_.pop_front();
        --confirmedInside_;
        if (cursor_ > 0)
            --cursor_;
    }
}

} // namespace platform::mqtt
