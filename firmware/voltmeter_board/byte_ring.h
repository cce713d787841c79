#pragma once

#include <stdint.h>

// A queue of bytes between one interrupt handler and the main loop. One side only pushes and
// the other only pops, and each index is one byte written by one side only, so neither side
// needs to block interrupts. A full queue drops the new byte: the board never stalls on input.
template <uint8_t Size> class ByteRing
{
    static_assert(Size >= 2 && (Size & (Size - 1)) == 0, "Size must be a power of two");

  public:
    bool Push(uint8_t byte)
    {
        const uint8_t next = static_cast<uint8_t>((head + 1) & (Size - 1));
        if (next == tail)
            return false;
        bytes[head] = byte;
        head = next;
        return true;
    }

    bool Pop(uint8_t &byte)
    {
        const uint8_t at = tail;
        if (at == head)
            return false;
        byte = bytes[at];
        tail = static_cast<uint8_t>((at + 1) & (Size - 1));
        return true;
    }

    bool Empty() const { return head == tail; }

  private:
    volatile uint8_t bytes[Size] = {};
    volatile uint8_t head = 0;
    volatile uint8_t tail = 0;
};
