#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

namespace platform
{

// A USB device by its vendor and product numbers.
struct UsbId {
    quint16 vendor;
    quint16 product;
    const char *what; // the boards or chips it stands for
};

// The USB serial adapters the meters' boards usually come with (the Arduinos' own, CH340 and
// CH341, FTDI, CP210x): the installed udev rule lets the user at the desk open them and keeps
// ModemManager from probing them.
std::span<const UsbId> UsualBoardAdapters();

// Whether a device with these numbers is one of them; false when a number is not known.
bool IsUsualBoardAdapter(std::optional<quint16> vendor, std::optional<quint16> product);

} // namespace platform
