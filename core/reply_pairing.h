#pragma once

#include "core/exchange.h"

#include <cstddef>
#include <deque>

namespace core
{

// The requests the board still owes a byte for, in the order sent. The meters' exchanges take
// whatever byte comes next as the reply they wait for; when a tick sends a request before the
// last one was answered (a board slower than the period, a program whose thread stalled past a
// tick), the late byte is taken for the wrong one: a reading made of two low bytes, or one
// input's reading under the next input's name. A reading is trusted only when each of its two
// bytes came alone as the answer to the one request then outstanding, for the input it is read
// as. The bytes on the line stay as the exchange sends them; only what is believed changes.
//
// Whoever runs an exchange routes its events through here, the same way everywhere:
//
//     exchange.Tick();
//     pairing.Ticked(exchange);
//     ...
//     const Taken taken = exchange.Arrival();
//     if (pairing.Trusted(taken))
//         ... taken is a reading of the board's own
class ReplyPairing
{
  public:
    enum class Kind { Low, High }; // 0xFE, 0xFF
    struct Request {
        Kind kind;
        int input; // the input the board was told to read; the high byte belongs to the low's
    };

    // A tick of the exchange has asked for the low byte of a reading of its input.
    void Ticked(const Exchange &exchange) { Sent({Kind::Low, exchange.Input()}); }
    // What an arrival of the exchange took: true for a completed reading whose two bytes were
    // each the sole answer to the one request then outstanding. A low byte is weighed the same
    // way and its request for the high byte is owed from then on.
    bool Trusted(const Taken &taken)
    {
        switch (taken.what) {
        case Taken::What::Nothing:
            return false;
        case Taken::What::LowByte:
            lowTrusted_ = Took(taken.bytesRead, {Kind::Low, taken.input});
            Sent({Kind::High, taken.input});
            return false;
        case Taken::What::Reading: {
            const bool trusted =
                Took(taken.bytesRead, {Kind::High, taken.input}) && lowTrusted_ && !probation_;
            lowTrusted_ = false;
            probation_ = false;
            return trusted;
        }
        }
        return false;
    }

    void Sent(Request request)
    {
        // A silent board is asked for ever: only the latest requests matter.
        if (owed_.size() >= Longest)
            owed_.pop_front();
        owed_.push_back(request);
    }

    // What the board still owed is lost (the line was out of step, the port closed): nothing is
    // owed any more, and a low byte already taken is no half of a reading any more.
    void Clear()
    {
        owed_.clear();
        lowTrusted_ = false;
    }
    // What the board owed is given up on the grounds that it had time enough to answer: as
    // Clear, and the next reading is not trusted either, since a reply that was only late may
    // go into it.
    void GiveUp()
    {
        Clear();
        probation_ = true;
    }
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
    bool lowTrusted_ = false;
    bool probation_ = false;
};

} // namespace core
