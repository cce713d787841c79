#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace platform::mqtt
{

struct OutgoingMessage {
    QByteArray topic;
    QByteArray payload;
};

// The readings on their way to the broker, oldest first. A message stays here from the moment
// it is taken until the connection confirms it (the broker's acknowledgement at QoS 1, the
// write at QoS 0), so a connection lost with messages in flight loses none: they are sent again,
// in their order, on the next connection. Bounded: past the capacity the oldest not yet handed to
// the connection is dropped and counted, for a broker away for long must not cost unbounded
// memory (what the connection holds goes out anyway, so dropping it would drop nothing).
class OutgoingQueue
{
  public:
    explicit OutgoingQueue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // Appends; when full, drops the oldest not yet handed over first, or the new one when the
    // connection holds all the others. True when one was dropped.
    bool Push(OutgoingMessage message);

    // The oldest message not yet handed to the connection; nullptr when none waits.
    const OutgoingMessage *NextUnsent();
    // The message NextUnsent gave is with the connection now, known to it by id.
    void MarkSent(int id);
    // The connection confirms id; confirmed messages leave the queue from the front. An id it
    // does not know (a message dropped meanwhile) is ignored.
    void Confirm(int id);
    // The connection is gone: what was sent and not confirmed waits again, in order.
    void ConnectionLost();

    std::size_t Size() const { return entries_.size() - confirmedInside_; }
    std::size_t InFlight() const { return ids_.size(); }
    std::size_t Capacity() const { return capacity_; }
    std::uint64_t Dropped() const { return dropped_; }

  private:
    struct Entry {
        OutgoingMessage message;
        std::uint64_t sequence = 0;
        bool confirmed = false;
    };
    // Where the oldest entry not yet handed over is; the end when none is.
    std::size_t firstUnsent();
    void popConfirmedFront();

    std::size_t capacity_;
    std::deque<Entry> entries_;
    std::size_t cursor_ = 0;          // entries before it have been handed over
    std::size_t confirmedInside_ = 0; // confirmed out of order, not yet at the front
    std::uint64_t nextSequence_ = 0;
    std::uint64_t dropped_ = 0;
    std::unordered_map<int, std::uint64_t> ids_; // in flight: id -> sequence
};

} // namespace platform::mqtt
