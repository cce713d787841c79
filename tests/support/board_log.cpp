#include "board_log.h"

#include <QFile>
#include <QList>

std::vector<LoggedByte> ReadBoardLog(const QString &path)
{
    std::vector<LoggedByte> bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return bytes;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() == 2)
            bytes.push_back({fields[0].toDouble(), fields[1].toUInt(nullptr, 16)});
    }
    return bytes;
}
