#pragma once

#include "core/serial_line.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace core
{

// The first byte of a read, as an unsigned value. A read that returns nothing has no reply to
// take: that is an error, not a zero reading.
inline std::uint8_t FirstByte(const std::string &text)
{
    if (text.empty())
        throw std::out_of_range("No se recibió ningún byte");
    return static_cast<std::uint8_t>(text.front());
}

// One reply: every pending byte is read into rxText (replacing what it held) and the first one is
// taken; the rest are dropped. Throws as FirstByte does, with rxText then empty.
inline std::uint8_t TakeReply(SerialLine &line, std::string &rxText)
{
    rxText = line.ReadText();
    return FirstByte(rxText);
}

} // namespace core
