/*
 * Prepares what a test run as root needs to start a program as nobody and to set who may open a
 * device. A path returned by RunnableCopy() can go to SetprivArguments() as the program, while
 * GiveDeviceToGroup() changes only the device's owner, group and mode.
 */
#include "tests/support/other_user.h"

#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace other_user
{

bool Available()
{
    return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr;
}

QString RunnableCopy(const QString &program, const QString &folder)
{
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    // QFile::copy() refuses to overwrite, so a copy left from before must go first.
    QFile::remove(copy);
    if (!QFile::copy(program, copy))
        return {};
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
    // The folder needs the execute bits too, or other users could not reach the copy inside; its
    // parent folders stay as they are.
    if (!QFile::setPermissions(copy, everyone) || !QFile::setPermissions(folder, everyone))
        return {};
    return copy;
}

QStringList SetprivArguments(const QString &program, const QStringList &arguments)
{
    const passwd *nobody = ::getpwnam("nobody");
    const QString gid = QString::number(nobody ? nobody->pw_gid : 65534);
    return QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=") + gid,
                       QStringLiteral("--clear-groups"), program} +
           arguments;
}

bool GiveDeviceToGroup(const QString &device, const char *group, bool groupMayOpen)
{
    const ::group *g = ::getgrnam(group);
    const QByteArray path = QFile::encodeName(device);
    // Gives 0660 with groupMayOpen, otherwise 0600.
    const mode_t mode = S_IRUSR | S_IWUSR | (groupMayOpen ? S_IRGRP | S_IWGRP : 0);
    return g && ::chown(path.constData(), 0, g->gr_gid) == 0 &&
           ::chmod(path.constData(), mode) == 0;
}

} // namespace other_user
