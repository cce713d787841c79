#include "record/record_file_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform
{

namespace
{

const QString FolderKey = QStringLiteral("recording/folder");

// One settings file for both meters: a student who records with one finds the folder again in
// the other.
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QStringLiteral("meters"));
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

QString DatedRecordName(const QDateTime &localTime)
{
    // The word in the windows' language; the date in digits only, whatever the user's locale.
    //: The file name a new record is offered under; %1 is its start, 20261216-140305.
    return QCoreApplication::translate("platform::RecordFileChoice", "lecturas-%1.csv")
        .arg(localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString RecordFolderMemory::Folder() const
{
    const QString remembered = settings().value(FolderKey).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return documentsFolder();
}

void RecordFolderMemory::Remember(const QString &folder)
{
    settings().setValue(FolderKey, QDir::cleanPath(folder));
}

QString SuggestedRecordPath(const QString &folder, const QDateTime &localTime)
{
    return QDir(folder).filePath(DatedRecordName(localTime));
}

} // namespace platform
