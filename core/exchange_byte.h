#pragma once

#include "core/serial_line.h"

#include <cstdint>
#include <optional>
#include <string>

namespace core
{

// One reply: every pending byte is read into rxText (replacing what it held) and the first one is
// taken, as an unsigned value; the rest are dropped. A read that returns nothing has no reply to
// take: nothing, not a zero reading.
inline std::optional<std::uint8_t> TakeReply(SerialLine &line, std::string &rxText)
{
    rxText = line.ReadText();
    if (rxText.empty())
        return std::nullopt;
    return static_cast<std::uint8_t>(rxText.front());
}

} // namespace core
