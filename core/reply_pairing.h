#pragma once

#include <cstddef>
#include <deque>

namespace meterlog
{

// The requests the board still owes a byte for, in the order sent. The meters' exchange takes
// whatever byte comes next as the reply it waits for; when a tick sends a request before the
// last one was answered (a board slower than the period), the late byte is taken for the wrong
// one and a reading pairs bytes of two replies. A reading is trusted only when each of its two
// bytes came alone as the answer to the one request then outstanding.
class ReplyPairing
{
  public:
    enum class Kind { Low, High }; // 0xFE, 0xFF
    struct Request {
        Kind kind;
        int input; // the input the board was told to read; the high byte belongs to the low's
    };

    void Sent(Request request)
    {
        // A silent board is asked for ever: only the latest requests matter.
        if (owed_.size() >= Longest)
            owed_.pop_front();
        owed_.push_back(request);
    }

    // What the board still owed is lost (LineSync said so): nothing is owed any more.
    void Clear() { owed_.clear(); }
    bool Owed() const { return !owed_.empty(); }

    // A read took `bytes` bytes as the reply to `expected`: whether that was the sole answer to
    // the sole request outstanding, asked for the same input.
    bool Took(std::size_t bytes, Request expected)
    {
        const bool sole = bytes == 1 && owed_.size() == 1 && owed_.front().kind == expected.kind &&
                          (expected.kind == Kind::High || owed_.front().input == expected.input);
        for (; bytes > 0 && !owed_.empty(); --bytes)
            owed_.pop_front();
        return sole;
    }

  private:
    static constexpr std::size_t Longest = 64;
    std::deque<Request> owed_;
};

} // namespace meterlog
