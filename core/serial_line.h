#pragma once

#include <cstdint>
#include <string>

namespace core
{

// What the exchanges need of a serial line: queue one byte, take every pending byte.
//
// Neither call throws. A byte the line cannot take (closed port, full queue, a device that
// failed) is refused with false and simply never reaches the board; a device that fails is the
// line's own business, reported by it once as the loss of the device. So the exchanges carry on
// through a refused byte exactly as through a reply that never comes.
class SerialLine
{
  public:
    virtual ~SerialLine() = default;
    // Queues one byte and returns at once; false when the byte was refused.
    virtual bool WriteChar(std::uint8_t byte) = 0;
    // Removes and returns every received byte pending now, in arrival order (NULs included);
    // empty when nothing is pending or the line is closed.
    virtual std::string ReadText() = 0;
};

} // namespace core
