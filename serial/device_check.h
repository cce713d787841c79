#pragma once

#include <QString>

namespace platform
{

// Whether the device behind an open serial port is really gone, asked of the device itself.
// An empty read is no proof: on a terminal set to return at once, a read comes back empty on a
// device that is still there whenever another program (a modem manager probing new ports) took
// the bytes first. A device that went away hangs up, and that the system does say.
struct DeviceCheck {
    bool gone = false;
    QString reason; // the system's words for what happened to a gone device
};

DeviceCheck CheckDevice(qintptr handle);

// What the user is told when the board's port goes away while connected: the port, its device,
// then the system's reason.
QString DeviceLostMessage(const QString &portName, const QString &devicePath,
                          const QString &reason);

} // namespace platform
