/*
 * Claims a state folder for one process through a lock file. The constructor only names the file;
 * Take() makes a single attempt without waiting and, on failure, turns the lock's error into the
 * text Problem() returns. QLockFile frees the lock when it is destroyed, so the object must live
 * as long as the folder is in use.
 */
#include "meterlab/state_lock.h"

#include <QSysInfo>

namespace lab
{

StateLock::StateLock(const QString &stateFolder)
    : folder_(stateFolder), lock_(stateFolder + QStringLiteral("/meterlab.lock"))
{
    // A lesson holds the lock for hours: only a dead holder makes it stale, never its age.
    lock_.setStaleLockTime(0);
}

bool StateLock::Take()
{
    if (lock_.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, application;
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        // The lock file can vanish between the failed attempt and this call, so there is also a
        // message without a pid.
        if (lock_.getLockInfo(&pid, &host, &application))
            problem_ = QStringLiteral("another meterlab (pid %1%2) uses the state folder %3: one "
                                      "meterlab per folder (XDG_STATE_HOME chooses another)")
                           .arg(pid)
                           .arg(host.isEmpty() || host == QSysInfo::machineHostName()
                                    ? QString()
                                    : QStringLiteral(" on ") + host)
                           .arg(folder_);
        else
            problem_ = QStringLiteral("another meterlab uses the state folder %1: one meterlab "
                                      "per folder (XDG_STATE_HOME chooses another)")
                           .arg(folder_);
        break;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        problem_ =
            QStringLiteral("cannot lock the state folder %1 (%2)").arg(folder_, lock_.fileName());
        break;
    }
    return false;
}

} // namespace lab
