/*
 * A bounded queue between threads: Push appends a message or drops and counts it, Take moves the
 * oldest out, and one mutex guards messages, byte total and drop count.
 */
#include "meterlab/message_inbox.h"

namespace lab
{

MessageInbox::Pushed MessageInbox::Push(QByteArray topic, const char *payload, std::size_t size,
                                        bool retained)
{
    InboxMessage message{std::move(topic), {}, size, retained};
    // Copied before the lock, so that copying never holds up Take. A payload of 2000 bytes stays
    // empty, and only its topic counts towards MaxBytes.
    if (size <= MaxPayloadKept)
        message.payload = QByteArray(payload, qsizetype(size));
    const std::size_t bytes = std::size_t(message.topic.size() + message.payload.size());
    std::lock_guard lock(mutex_);
    Pushed pushed;
    if (messages_.size() >= MaxMessages || bytes_ + bytes > MaxBytes) {
        pushed.firstDrop = dropped_ == 0;
        ++dropped_;
        return pushed;
    }
    messages_.push_back(std::move(message));
    bytes_ += bytes;
    return pushed;
}

std::vector<InboxMessage> MessageInbox::Take(std::size_t most)
{
    std::vector<InboxMessage> taken;
    std::lock_guard lock(mutex_);
    const std::size_t count = std::min(most, messages_.size());
    taken.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Subtracted before the move empties the message, so bytes_ falls by exactly what Push
        // added.
        bytes_ -= std::size_t(messages_.front().topic.size() + messages_.front().payload.size());
        taken.push_back(std::move(messages_.front()));
        messages_.pop_front();
    }
    return taken;
}

std::uint64_t MessageInbox::Dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t MessageInbox::Size() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

} // namespace lab
