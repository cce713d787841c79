#include "serial/port_names.h"
#include "serial/open_failure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace platform
{

namespace
{

// So many ports are named at most; a machine with dozens of legacy ports would bury the rest.
constexpr qsizetype MostPortsNamed = ListedPorts;

#ifdef Q_OS_LINUX
// The device numbers' majors that belong to terminal drivers (serial ports, USB adapters,
// pseudo-terminals). Empty when the system does not tell.
std::set<unsigned> terminalMajors()
{
    std::set<unsigned> majors;
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (!drivers.open(QIODevice::ReadOnly))
        return majors;
    // "serial  /dev/ttyS  4  64-111  serial": the third field is the major.
    while (!drivers.atEnd()) {
        const QList<QByteArray> fields = drivers.readLine().simplified().split(' ');
        bool ok = false;
        const unsigned major = fields.size() > 2 ? fields[2].toUInt(&ok) : 0;
        if (ok)
            majors.insert(major);
    }
    return majors;
}
#endif

QStringList portsNamed(const QStringList &devices, bool portsListed)
{
    QStringList named;
    for (qsizetype i = 0; i < devices.size() && i < MostPortsNamed; ++i) {
        // Without a list, the n-th port present is COMn.
        named.append(portsListed ? devices[i]
                                 : QStringLiteral("COM%1 (%2)").arg(i + 1).arg(devices[i]));
    }
    if (devices.size() > MostPortsNamed)
        named.append(QStringLiteral("…"));
    return named;
}

} // namespace

OpenFailureFacts GatherOpenFailureFacts(const QString &portName, int portNumber,
                                        const QByteArray &device, bool portsListed,
                                        QSerialPort::SerialPortError error, int systemError,
                                        const QString &systemReason)
{
    OpenFailureFacts f;
    f.portName = portName;
    f.portNumber = portNumber;
    f.device = QFile::decodeName(device);
    f.portsListed = portsListed;
    f.error = error;
    f.systemError = systemError;
    f.systemReason = systemReason;
    const QStringList present = PresentSerialPorts();
    f.presentPorts = portsNamed(present, portsListed);
    f.detectedPorts = int(present.size());
    if (device.isEmpty())
        return f;
#ifdef Q_OS_UNIX
    struct stat st {
    };
    f.exists = ::stat(device.constData(), &st) == 0;
    if (!f.exists && f.systemError == 0) {
        f.systemError = errno;
        if (f.systemReason.isEmpty())
            f.systemReason = QString::fromLocal8Bit(std::strerror(f.systemError));
    }
#ifdef Q_OS_LINUX
    if (f.exists) {
        const std::set<unsigned> majors = terminalMajors();
        f.terminal = S_ISCHR(st.st_mode) && (majors.empty() || majors.count(major(st.st_rdev)));
    }
#endif
#else
    f.exists = QFile::exists(f.device);
#endif
    if (f.exists) {
        f.access = GatherPortFacts({f.device}).constFirst();
        f.holders = FindDeviceHolders(device);
    }
    return f;
}

} // namespace platform
