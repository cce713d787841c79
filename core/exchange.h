#pragma once

#include "core/record_line.h"

#include <cstddef>
#include <cstdint>

namespace core
{

// What one arrival took from the line.
struct Taken {
    enum class What {
        Nothing, // no reply was due, or the read held no byte: the state is as it was
        LowByte, // the low byte; the request for the high byte has gone out
        Reading  // the high byte, completing a reading
    };
    What what = What::Nothing;
    std::size_t bytesRead = 0; // bytes the read removed from the line (the reply and any extra)
    int input = NoInput;       // the input the byte belongs to; NoInput for the single channel
    std::uint16_t reading = 0; // a completed reading: HighByte * 256 + LowByte
    float volts = 0.0f;        // and its volts, as ReadingToVolts gives them

    bool IsReading() const { return what == What::Reading; }
};

// A poll-and-reply exchange with the board, as the meters run it: a tick sends a request, each
// arrival takes the next reply byte. Nothing here throws: a read that holds no byte takes
// nothing, and a byte the line refuses is as good as a reply that never comes.
class Exchange
{
  public:
    virtual ~Exchange() = default;

    // Poll tick: starts an exchange.
    virtual void Tick() = 0;
    // Bytes arrived: takes what is due of them.
    virtual Taken Arrival() = 0;
    // The input the exchange asks for now; NoInput for the single channel.
    virtual int Input() const = 0;
    // A connection opened or closed: what becomes of an exchange in progress is each one's own
    // (the single channel starts afresh, the four channels resume where they stood).
    virtual void ConnectionChanged() = 0;
    // The line was out of step and what the board owed is given up (nothing of it came for a
    // while): the exchange waits for the low byte of a new reading, whatever it stood at, so
    // that the next byte is not taken for the high one. The single channel goes idle until the
    // next tick, as a new connection leaves it; the four channels keep the input they stood at,
    // which the next tick asks for again.
    virtual void Resynchronise() = 0;
};

} // namespace core
