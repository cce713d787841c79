#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace lab
{

// The latest stream messages, for a client that lost its connection: it gets every message after
// the last one it had, or (when some of those are gone) nothing, and then a snapshot instead.
// Bounded by count and by bytes.
class ReplayRing
{
  public:
    static constexpr std::size_t MaxBytes = std::size_t(64) << 20;

    explicit ReplayRing(std::size_t capacity) : capacity_(capacity) {}

    // Messages come with sequence numbers counting up by one.
    void Append(std::uint64_t seq, QByteArray message);
    std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>> Since(std::uint64_t seq) const;
    std::uint64_t LastSeq() const { return lastSeq_; }

  private:
    std::size_t capacity_;
    std::deque<std::pair<std::uint64_t, QByteArray>> messages_;
    std::size_t bytes_ = 0;
    std::uint64_t lastSeq_ = 0;
};

} // namespace lab
