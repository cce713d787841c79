#pragma once

#include <cstdint>
#include <string>

namespace core
{

// What the exchanges need of a serial line: queue one byte, take every pending byte.
class SerialLine
{
  public:
    virtual ~SerialLine() = default;
    // Queues one byte and returns at once; false when the byte was not taken.
    virtual bool WriteChar(std::uint8_t byte) = 0;
    // Removes and returns every received byte pending now, in arrival order (NULs included).
    virtual std::string ReadText() = 0;
};

} // namespace core
