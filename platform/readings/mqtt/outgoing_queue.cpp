#include "platform/readings/mqtt/outgoing_queue.h"

#include <utility>

namespace platform::mqtt
{

bool OutgoingQueue::Push(OutgoingMessage message)
{
    bool dropped = false;
    while (Size() >= capacity_) {
        // The front is never a confirmed one (they leave at once), so this is the oldest
        // reading still owed to the broker.
        const Entry &oldest = entries_.front();
        for (auto it = ids_.begin(); it != ids_.end(); ++it) {
            if (it->second == oldest.sequence) {
                ids_.erase(it);
                break;
            }
        }
        entries_.pop_front();
        if (cursor_ > 0)
            --cursor_;
        ++dropped_;
        dropped = true;
        popConfirmedFront();
    }
    entries_.push_back({std::move(message), nextSequence_++, false});
    return dropped;
}

const OutgoingMessage *OutgoingQueue::NextUnsent()
{
    // After a lost connection the cursor walks again over messages confirmed out of order.
    while (cursor_ < entries_.size() && entries_[cursor_].confirmed)
        ++cursor_;
    return cursor_ < entries_.size() ? &entries_[cursor_].message : nullptr;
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
    if (entries_.empty() || sequence < entries_.front().sequence)
        return;
    const std::size_t index = static_cast<std::size_t>(sequence - entries_.front().sequence);
    if (index >= entries_.size() || entries_[index].confirmed)
        return;
    entries_[index].confirmed = true;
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
