/*
 * Keeps a fixed table of USB vendor and product numbers, hands it out as a view, and searches it
 * from start to end to tell whether a device's pair is listed.
 */
#include "serial/board_adapters.h"

#include <algorithm>
#include <array>

namespace platform
{

namespace
{

// Kept in step with packaging/70-meters-boards.rules (a test compares the two).
constexpr std::array Adapters{
    UsbId{0x2341, 0x0001, "Arduino Uno"},
    UsbId{0x2341, 0x0043, "Arduino Uno R3"},
    UsbId{0x2341, 0x0243, "Genuino Uno"},
    UsbId{0x2a03, 0x0043, "Arduino Uno (arduino.org)"},
    UsbId{0x2341, 0x0010, "Arduino Mega 2560"},
    UsbId{0x2341, 0x0042, "Arduino Mega 2560 R3"},
    UsbId{0x1a86, 0x7523, "CH340"},
    UsbId{0x1a86, 0x5523, "CH341"},
    UsbId{0x0403, 0x6001, "FTDI FT232R"},
    UsbId{0x0403, 0x6015, "FTDI FT231X"},
    UsbId{0x10c4, 0xea60, "Silicon Labs CP210x"},
};

} // namespace

std::span<const UsbId> UsualBoardAdapters()
{
    // The table has static storage, so the span stays valid for the whole run.
    return Adapters;
}

bool IsUsualBoardAdapter(std::optional<quint16> vendor, std::optional<quint16> product)
{
    if (!vendor || !product)
        return false;
    // Both numbers must match in the same entry: 0x2341 with 0x7523 is refused, though each is in
    // the table.
    return std::any_of(Adapters.begin(), Adapters.end(), [&](const UsbId &id) {
        return id.vendor == *vendor && id.product == *product;
    });
}

} // namespace platform
