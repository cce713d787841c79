#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>

namespace meterlog
{

// The requests the board still owes a byte for, in the order sent. The meters' exchange takes
// whatever byte comes next as the reply it waits for; when a tick sends a request before the
// last one was answered (a board slower than the period), the late byte is taken for the wrong
// one and a reading pairs bytes of two replies. A reading is trusted only when each of its two
// bytes came alone as the answer to the one request then outstanding.
//
// When a request goes out after the board has said nothing for LostAfterSilence, whatever it
// still owed is taken as lost (a byte the line dropped, a board that reset). Otherwise one lost
// byte would stay owed for good, every later byte would be counted against the request before
// its own, and no reading would ever be trusted again. A board answers within milliseconds, a
// USB adapter adds some 16 ms; a reply later than that and a whole silence is not waited for.
class ReplyPairing
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds LostAfterSilence{40};

    enum class Kind { Low, High }; // 0xFE, 0xFF
    struct Request {
        Kind kind;
        int input; // the input the board was told to read; the high byte belongs to the low's
    };

    void Sent(Request request, Clock::time_point now = Clock::now())
    {
        if (!owed_.empty() && now - std::max(lastByte_, owed_.front().sent) >= LostAfterSilence)
            owed_.clear();
        // A silent board is asked for ever: only the latest requests matter.
        if (owed_.size() >= Longest)
            owed_.pop_front();
        owed_.push_back({request, now});
    }

    // A read took `bytes` bytes as the reply to `expected`: whether that was the sole answer to
    // the sole request outstanding, asked for the same input.
    bool Took(std::size_t bytes, Request expected, Clock::time_point now = Clock::now())
    {
        lastByte_ = now;
        const bool sole =
            bytes == 1 && owed_.size() == 1 && owed_.front().request.kind == expected.kind &&
            (expected.kind == Kind::High || owed_.front().request.input == expected.input);
        for (; bytes > 0 && !owed_.empty(); --bytes)
            owed_.pop_front();
        return sole;
    }

  private:
    static constexpr std::size_t Longest = 64;
    struct Owed {
        Request request;
        Clock::time_point sent;
    };
    std::deque<Owed> owed_;
    Clock::time_point lastByte_{};
};

} // namespace meterlog
