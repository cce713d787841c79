#include "serial/device_holders.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_LINUX
#include <climits>
#include <dirent.h>
#include <unistd.h>
#endif

namespace platform
{

#ifdef Q_OS_LINUX

namespace
{

QByteArray realPath(const QByteArray &path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.constData(), nullptr), &std::free);
    return resolved ? QByteArray(resolved.get()) : path;
}

QByteArray linkTarget(const QByteArray &link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, qsizetype(n)) : QByteArray();
}

// The command name the system keeps for the process; empty when it is gone.
QString commandOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Qt writes the owner's process number on the lock file's first line, as text; so do the
// serial terminals that follow the old convention (padded to ten characters).
qint64 lockOwner(const QByteArray &device)
{
    QByteArray name = device;
    if (name.startsWith("/dev/"))
        name.remove(0, 5);
    name.replace('/', '_');
    // Where Qt and the serial terminals look for lock files.
    static const char *const folders[] = {"/var/lock",        "/run/lock",        "/etc/locks",
                                          "/var/spool/locks", "/var/spool/uucp",  "/tmp",
                                          "/var/tmp",         "/var/lock/lockdev"};
    for (const char *folder : folders) {
        QFile lock(QFile::decodeName(QByteArray(folder) + "/LCK.." + name));
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 pid = lock.readLine(64).trimmed().toLongLong(&ok);
        if (ok && pid > 0)
            return pid;
    }
    return 0;
}

// The names in a folder, without reading anything about them (a look at each would follow
// every open file of every process).
std::vector<QByteArray> namesIn(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

std::vector<DeviceHolder> FindDeviceHolders(const QByteArray &device)
{
    std::vector<DeviceHolder> holders;
    if (device.isEmpty())
        return holders;
    const QByteArray target = realPath(device);
    for (const QByteArray &entry : namesIn("/proc")) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        // Another user's open files stay hidden unless this one is privileged: passed over.
        const QByteArray fds = "/proc/" + entry + "/fd/";
        for (const QByteArray &fd : namesIn(fds)) {
            if (linkTarget(fds + fd) != target)
                continue;
            holders.push_back({pid, commandOf(pid), false});
            break;
        }
    }
    const qint64 owner = lockOwner(target);
    const auto listed = std::find_if(holders.begin(), holders.end(),
                                     [owner](const DeviceHolder &h) { return h.pid == owner; });
    if (listed != holders.end()) {
        listed->locked = true;
    } else if (owner > 0) {
        // A lock left behind by a program that has ended holds nothing.
        const QString command = commandOf(owner);
        if (!command.isEmpty())
            holders.push_back({owner, command, true});
    }
    std::sort(holders.begin(), holders.end(),
              [](const DeviceHolder &a, const DeviceHolder &b) { return a.pid < b.pid; });
    return holders;
}

#else

std::vector<DeviceHolder> FindDeviceHolders(const QByteArray &)
{
    return {};
}

#endif

} // namespace platform
