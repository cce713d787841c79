#include "publish/outgoing_queue.h"

#include <gtest/gtest.h>

#include <vector>

using platform::mqtt::OutgoingMessage;
using platform::mqtt::OutgoingQueue;

namespace
{

OutgoingMessage message(int n)
{
    return {"t", QByteArray::number(n)};
}

// Hands over up to count messages as the connection would, with ids from nextId on; returns
// their payloads.
std::vector<int> send(OutgoingQueue &queue, int count, int &nextId)
{
    std::vector<int> sent;
    for (int i = 0; i < count; ++i) {
        const OutgoingMessage *next = queue.NextUnsent();
        if (next == nullptr)
            break;
        sent.push_back(next->payload.toInt());
        queue.MarkSent(nextId++);
    }
    return sent;
}

TEST(OutgoingQueue, ConfirmedMessagesLeaveInOrder)
{
    OutgoingQueue queue(10);
    for (int n = 1; n <= 3; ++n)
        queue.Push(message(n));
    int id = 100;
    EXPECT_EQ(send(queue, 3, id), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.InFlight(), 3u);
    EXPECT_EQ(queue.NextUnsent(), nullptr);
    queue.Confirm(100);
    queue.Confirm(101);
    EXPECT_EQ(queue.Size(), 1u);
    queue.Confirm(102);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.InFlight(), 0u);
}

// The heart of "a broker killed mid-flight loses nothing": what was sent and not confirmed goes
// again, in its order, before anything newer.
TEST(OutgoingQueue, UnconfirmedGoAgainInOrderAfterALostConnection)
{
    OutgoingQueue queue(10);
    for (int n = 1; n <= 5; ++n)
        queue.Push(message(n));
    int id = 1;
    send(queue, 4, id); // 1..4 in flight with ids 1..4
    queue.Confirm(1);
    queue.Confirm(3); // out of order: 3 is done, 2 and 4 are not
    queue.ConnectionLost();
    queue.Push(message(6));
    EXPECT_EQ(send(queue, 10, id), (std::vector<int>{2, 4, 5, 6}));
    // Ids of the lost connection mean nothing on the new one.
    queue.Confirm(2);
    EXPECT_EQ(queue.Size(), 4u);
    for (int i = 5; i < id; ++i)
        queue.Confirm(i);
    EXPECT_EQ(queue.Size(), 0u);
}

// Past the bound the oldest reading still waiting gives way. What the connection holds reaches
// the broker anyway: it is neither dropped nor counted, and no drop lets one more past the
// in-flight window.
TEST(OutgoingQueue, PastTheBoundTheOldestNotHandedOverIsDropped)
{
    OutgoingQueue queue(4);
    int id = 1;
    for (int n = 1; n <= 4; ++n)
        queue.Push(message(n));
    EXPECT_EQ(send(queue, 2, id), (std::vector<int>{1, 2})); // in flight with ids 1, 2
    EXPECT_TRUE(queue.Push(message(5)));                     // drops 3
    EXPECT_TRUE(queue.Push(message(6)));                     // drops 4
    EXPECT_EQ(queue.Dropped(), 2u);
    EXPECT_EQ(queue.Size(), 4u);
    EXPECT_EQ(queue.InFlight(), 2u);
    EXPECT_EQ(send(queue, 10, id), (std::vector<int>{5, 6}));
    // Every one in flight: the newest gives way.
    EXPECT_TRUE(queue.Push(message(7)));
    EXPECT_EQ(queue.Dropped(), 3u);
    EXPECT_EQ(queue.NextUnsent(), nullptr);
    for (int confirmed = 1; confirmed < id; ++confirmed)
        queue.Confirm(confirmed);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.InFlight(), 0u);
}

// After a lost connection nothing is with the connection: the oldest owed gives way, and the
// confirmations of what stays still find their readings across the gap.
TEST(OutgoingQueue, AfterALostConnectionTheOldestOwedIsDropped)
{
    OutgoingQueue queue(3);
    int id = 1;
    for (int n = 1; n <= 3; ++n)
        queue.Push(message(n));
    send(queue, 3, id);
    queue.Confirm(2); // out of order: held until 1 is confirmed, no longer owed
    queue.ConnectionLost();
    EXPECT_FALSE(queue.Push(message(4)));
    EXPECT_TRUE(queue.Push(message(5))); // drops 1, and 2 (confirmed) leaves with it
    EXPECT_EQ(queue.Dropped(), 1u);
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(send(queue, 10, id), (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(queue.Push(message(6))); // all three in flight: 6 gives way
    queue.Confirm(id - 1);               // 5, past the gap the drops left
    queue.Confirm(id - 3);               // 3
    EXPECT_EQ(queue.Size(), 1u);
    queue.Confirm(id - 2);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(OutgoingQueue, ConfirmedOutOfOrderDoNotCountTowardsTheBound)
{
    OutgoingQueue queue(3);
    for (int n = 1; n <= 3; ++n)
        queue.Push(message(n));
    int id = 1;
    send(queue, 3, id);
    queue.Confirm(2); // held until 1 is confirmed, but no longer owed
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_FALSE(queue.Push(message(4)));
    EXPECT_EQ(queue.Dropped(), 0u);
    EXPECT_TRUE(queue.Push(message(5))); // drops 4: 1 and 3 are with the connection
    EXPECT_EQ(queue.Dropped(), 1u);
    queue.ConnectionLost();
    EXPECT_EQ(send(queue, 10, id), (std::vector<int>{1, 3, 5}));
}

TEST(OutgoingQueue, UnknownIdsAreIgnored)
{
    OutgoingQueue queue(2);
    queue.Confirm(7);
    queue.Push(message(1));
    queue.Confirm(7);
    EXPECT_EQ(queue.Size(), 1u);
    queue.MarkSent(1);
    queue.MarkSent(2); // nothing left to mark
    EXPECT_EQ(queue.InFlight(), 1u);
}

} // namespace
