#pragma once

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

} // namespace core
