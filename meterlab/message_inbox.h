#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace lab
{

// One MQTT message as the subscriber got it. A payload over the lab's limit is not kept: only
// its size travels (size > payload.size()).
struct InboxMessage {
    QByteArray topic;
    QByteArray payload;
    std::size_t size = 0;
    bool retained = false; // kept by the broker from before the subscription
};

// The messages from the subscriber's thread to the main thread, bounded: a flood that the main
// thread cannot keep up with costs at most MaxMessages messages or MaxBytes bytes here; past
// that the newest are dropped and counted.
class MessageInbox
{
  public:
    static constexpr std::size_t MaxMessages = 200000;
    static constexpr std::size_t MaxBytes = 64 * 1024 * 1024;
    static constexpr std::size_t MaxPayloadKept = 1024;

    struct Pushed {
        bool firstDrop = false; // the first message ever dropped: say so
    };
    // Any thread. A payload longer than MaxPayloadKept is cut to nothing, its size kept.
    Pushed Push(QByteArray topic, const char *payload, std::size_t size, bool retained = false);
    // Up to most of the oldest messages, in order.
    std::vector<InboxMessage> Take(std::size_t most);
    std::uint64_t Dropped() const;
    std::size_t Size() const;

  private:
    mutable std::mutex mutex_;
    std::deque<InboxMessage> messages_;
    std::size_t bytes_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace lab
