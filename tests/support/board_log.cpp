/*
 * Parses the simulated board's text log into entries and derives request pauses and the channel
 * order from them. The two analyses work on the vector alone and touch no file, so one snapshot
 * can serve both.
 */
#include "tests/support/board_log.h"

#include <QFile>

std::vector<LoggedByte> ReadBoardLog(const QString &path)
{
    std::vector<LoggedByte> bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return bytes;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break; // still being written
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool timeOk = false;
        bool byteOk = false;
        // value() yields an empty array past the end, so a short line fails its conversion instead
        // of being indexed out of range. "1.25 fe" becomes {1.25, 254}.
        const LoggedByte entry{fields.value(0).toDouble(&timeOk),
                               fields.value(1).toUInt(&byteOk, 16)};
        if (fields.size() == 2 && timeOk && byteOk)
            bytes.push_back(entry);
    }
    return bytes;
}

std::vector<double> RequestPauses(const std::vector<LoggedByte> &log)
{
    std::vector<double> pauses;
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty log.
    for (std::size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i].byte <= 3 && log[i + 1].byte == 0xFE)
            pauses.push_back(log[i + 1].seconds - log[i].seconds);
    return pauses;
}

std::vector<int> NamedChannels(const std::vector<LoggedByte> &log)
{
    std::vector<int> named;
    for (const LoggedByte &entry : log)
        if (entry.byte <= 3 && (named.empty() || named.back() != int(entry.byte)))
            named.push_back(int(entry.byte));
    return named;
}
