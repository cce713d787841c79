/*
 * Turns port numbers into device paths. Off Windows, the one-argument PortDevice and PortDevices
 * read METER_PORTS first and scan the system only when it is empty; both then leave the choice to
 * the three-argument PortDevice, which works from its arguments alone. The scan merges a listing
 * of /dev with Qt's port list and passes it through OrderSerialPorts, whose sort decides which
 * number a device gets. No result is kept between calls, so a number may mean another device once
 * one is plugged in or removed.
 */
#include "serial/port_names.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QtGlobal>

#include <algorithm>
#include <tuple>

namespace platform
{

namespace
{

const QString UsbAcmPrefix = QStringLiteral("/dev/ttyACM");
const QString UsbSerialPrefix = QStringLiteral("/dev/ttyUSB");

// Sort key: group (ACM, USB, other), the name without its trailing digits, then that number,
// so that ttyUSB10 follows ttyUSB9.
struct PortKey {
    int group;
    QString stem;
    qulonglong number;
    bool hasNumber;
    QString path;

    explicit PortKey(const QString &p) : group(2), number(0), hasNumber(false), path(p)
    {
        if (p.startsWith(UsbAcmPrefix))
            group = 0;
        else if (p.startsWith(UsbSerialPrefix))
            group = 1;
        qsizetype digits = p.size();
        while (digits > 0 && p.at(digits - 1).isDigit())
            --digits;
        stem = p.left(digits);
        const QString tail = p.mid(digits);
        // Eighteen digits fit in 64 bits, so a longer number cannot overflow; only its first 18
        // digits count here. An empty tail leaves hasNumber false. /dev/ttyUSB10 gives the stem
        // /dev/ttyUSB and the number 10.
        number = tail.left(18).toULongLong(&hasNumber);
    }

    bool operator<(const PortKey &o) const
    {
        // The path comes last to separate ttyUSB1 from ttyUSB01, which tie on the rest. Only
        // identical paths compare equal, so duplicates end up adjacent.
        return std::tie(group, stem, hasNumber, number, path) <
               std::tie(o.group, o.stem, o.hasNumber, o.number, o.path);
    }
};

} // namespace

QByteArray PortDevice(int portNum, const QByteArray &meterPortsEnv, const QByteArrayList &present)
{
    if (portNum < 1)
        return {};
    // split keeps empty entries, so a gap holds its place: with a::b port 2 has no device and port
    // 3 is b.
    const QByteArrayList ports = meterPortsEnv.isEmpty() ? present : meterPortsEnv.split(':');
    return portNum <= ports.size() ? ports.at(portNum - 1) : QByteArray();
}

QStringList OrderSerialPorts(const QStringList &devices)
{
    std::vector<PortKey> keys;
    for (const QString &d : devices) {
        if (!d.isEmpty())
            keys.emplace_back(d);
    }
    std::sort(keys.begin(), keys.end());
    QStringList ordered;
    for (const PortKey &k : keys) {
        if (ordered.isEmpty() || ordered.back() != k.path)
            ordered.append(k.path);
    }
    return ordered;
}

QStringList PresentSerialPorts()
{
    QStringList found;
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are not regular files; without System they would not be listed.
    const QStringList usb = dev.entryList({QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")},
                                          QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : usb)
        found.append(dev.absoluteFilePath(name));
    // A USB port found above may come again here; OrderSerialPorts drops the repeat.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        found.append(info.systemLocation());
    return OrderSerialPorts(found);
}

namespace
{

// Bytes, not text: decoding would turn a path that is not valid text into another path.
QByteArray meterPorts()
{
    return qgetenv("METER_PORTS");
}

QByteArrayList presentDevices()
{
    QByteArrayList devices;
    for (const QString &path : PresentSerialPorts())
        devices.append(QFile::encodeName(path));
    return devices;
}

} // namespace

QByteArrayList PortDevices(int lastPort)
{
    QByteArrayList devices;
#ifdef Q_OS_WIN
    for (int n = 1; n <= lastPort; ++n)
        devices.append("\\\\.\\COM" + QByteArray::number(n));
#else
    const QByteArray env = meterPorts();
    // Scanned once before the loop, so that all ports are numbered from the same list.
    const QByteArrayList present = env.isEmpty() ? presentDevices() : QByteArrayList();
    for (int n = 1; n <= lastPort; ++n)
        devices.append(PortDevice(n, env, present));
#endif
    return devices;
}

QByteArray PortDevice(int portNum)
{
    if (portNum < 1)
        return {};
#ifdef Q_OS_WIN
    return "\\\\.\\COM" + QByteArray::number(portNum);
#else
    const QByteArray env = meterPorts();
    if (!env.isEmpty())
        return PortDevice(portNum, env, {});
    return PortDevice(portNum, {}, presentDevices());
#endif
}

} // namespace platform
