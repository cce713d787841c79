#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform
{

// What the system tells about the device behind a port.
struct PortFacts {
    QString path; // as the port names it; empty: the port stands for no device
    bool exists = false;
    // From the USB descriptor, where the device has one.
    QString product;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    // Whether this user may read and write it; if not, the system's reason.
    bool accessible = true;
    QString refusal;
    // Access denied: the group that owns the device, whether this user is one of its members,
    // and whether this login session already carries it (membership only counts from the next
    // login on).
    QString group;
    bool userInGroup = false;
    bool sessionInGroup = false;
    bool permissionDenied = false;
    // Access denied: whether that group may read and write the device, whether it is the
    // superuser's group, and the device's owner and permissions as ls shows them
    // ("crw-rw----").
    bool groupMayReadWrite = false;
    bool groupIsSuperuser = false;
    QString owner;
    QString permissions;
};

// The tooltip of a port's list item: the device, what it is, and whether this user may open it
// (with the remedy when not). Pure.
QString DescribePort(const PortFacts &facts);

// What a user refused a device may do about it: plug a usual board in again once the package's
// rule is installed; join the group that owns it, or log in again when already a member, where
// that group may read and write it and is not the superuser's; else have whoever administers
// the computer change its permissions. Empty when the facts offer no remedy. In the window's
// Spanish (one sentence a line), and in English for standard error.
QString PermissionRemedy(const PortFacts &facts);
QString PermissionRemedyInEnglish(const PortFacts &facts);

// The facts about each device path, from one look at the system.
QList<PortFacts> GatherPortFacts(const QStringList &paths);

// The tooltips of ports 1..lastPort.
QStringList DescribePorts(int lastPort);

} // namespace platform
