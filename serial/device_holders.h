#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform
{

// A program that has a device open: its command name and process number, and whether it holds
// the device's lock file, which is what keeps the others out.
struct DeviceHolder {
    qint64 pid = 0;
    QString command;
    bool locked = false;

    bool operator==(const DeviceHolder &) const = default;
};

// The programs that hold the device now, found as fuser finds them: every process whose open
// files include the device, then the process named in the device's lock file (LCK..name under
// the lock folders), which is the only trace of a holder whose open files this user may not
// see. In process order, each once. Empty where the system tells nothing (no /proc).
std::vector<DeviceHolder> FindDeviceHolders(const QByteArray &device);

} // namespace platform
