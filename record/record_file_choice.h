#pragma once

#include <QDateTime>
#include <QString>

namespace platform
{

// "lecturas-20261216-140305.csv" ("readings-..." in English windows) for a recording started at
// that local time: names that sort by date and never collide with an earlier recording of the
// same user.
QString DatedRecordName(const QDateTime &localTime);

// The folder a user last recorded to, kept between runs of either meter.
class RecordFolderMemory
{
  public:
    // The remembered folder, or the user's documents folder when none is remembered or it is
    // gone (the home folder when the user has no documents folder).
    QString Folder() const;
    void Remember(const QString &folder);
};

// Where the save dialog starts: the dated name in the folder.
QString SuggestedRecordPath(const QString &folder, const QDateTime &localTime);

} // namespace platform
