/*
 * Finds and prepares the folders and the client id that outlast one run. LabStateFolder() only
 * works out a path; the folder must exist before KeptClientId() can keep an id in it.
 * PrepareSessionFolder() may rename the day's folder before it makes a fresh one. Failures come
 * back as a text or an empty value.
 */
#include "meterlab/state_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace lab
{

QString LabStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/meters/lab"));
}

QString MakePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return QStringLiteral("cannot make the folder %1").arg(path);
    // Done for a folder that already exists too; parents made by mkpath() keep their default
    // permissions.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QStringLiteral("cannot make the folder %1 private").arg(path);
    return {};
}

namespace
{

// The latest session of a day before `today`: session-YYYY-MM-DD itself (a day's sessions set
// aside, .1, .2..., are older than it), or empty.
QString latestSessionBefore(const QString &stateFolder, QDate today)
{
    const QString prefix = QStringLiteral("session-");
    QDate latest;
    for (const QString &name :
         QDir(stateFolder)
             .entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A name whose rest is no date gives an invalid QDate and is passed over.
        const QDate day = QDate::fromString(name.mid(prefix.size()), Qt::ISODate);
        if (day.isValid() && day < today && (!latest.isValid() || day > latest))
            latest = day;
    }
    return latest.isValid() ? stateFolder + QLatin1Char('/') + prefix + latest.toString(Qt::ISODate)
                            : QString();
}

} // namespace

SessionOfTheDay PrepareSessionFolder(const QString &stateFolder, QDate today, bool newSession)
{
    SessionOfTheDay session;
    session.path = stateFolder + QStringLiteral("/session-") + today.toString(Qt::ISODate);
    if (newSession && QFileInfo::exists(session.path)) {
        // The first unused number is taken: with .1 and .2 there, today's folder becomes .3.
        for (int n = 1; n < 10000; ++n) {
            const QString aside = session.path + QLatin1Char('.') + QString::number(n);
            if (QFileInfo::exists(aside))
                continue;
            // Returning here keeps a session that could not be set aside from being continued as
            // if it were new.
            if (!QDir().rename(session.path, aside)) {
                session.error = QStringLiteral("cannot rename %1 to %2").arg(session.path, aside);
                return session;
            }
            session.setAside = aside;
            break;
        }
    }
    if (newSession)
        session.earlier =
            session.setAside.isEmpty() ? latestSessionBefore(stateFolder, today) : session.setAside;
    session.error = MakePrivateFolder(session.path);
    return session;
}

QByteArray RandomHex(int bytes)
{
    // Each byte becomes two digits, so RandomHex(8) is 16 characters long.
    QByteArray random(bytes, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::system()->bounded(256));
    return random.toHex();
}

QByteArray KeptClientId(const QString &stateFolder)
{
    QFile file(stateFolder + QStringLiteral("/client-id"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray id = file.readLine(64).trimmed();
        if (!id.isEmpty())
            return id;
        // open() fails on a file that is already open, so one without an id is closed before it is
        // opened for writing.
        file.close();
    }
    const QByteArray id = "meterlab-" + RandomHex(8);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(id + '\n') < 0)
        return {};
    return id;
}

} // namespace lab
