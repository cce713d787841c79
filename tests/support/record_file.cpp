/*
 * Reads a record file back whole and splits it at line feeds; both the readings and the wholeness
 * check build on RecordFileLines(). A file that cannot be opened reads as empty, so it gives no
 * lines and counts as whole.
 */
#include "tests/support/record_file.h"

#include <QFile>

namespace
{

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QList<QByteArray> RecordFileLines(const QString &path)
{
    QList<QByteArray> lines = content(path).split('\n');
    // "a\nb\n" splits into a, b and an empty piece after the last line feed; only that piece is
    // dropped.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

std::vector<core::RecordedReading> RecordFileReadings(const QString &path)
{
    std::vector<core::RecordedReading> found;
    for (const QByteArray &line : RecordFileLines(path))
        if (const auto r = core::ParseRecordLine(line.toStdString()))
            found.push_back(*r);
    return found;
}

bool RecordFileIsWhole(const QString &path)
{
    const QByteArray all = content(path);
    if (!all.isEmpty() && !all.endsWith('\n'))
        return false;
    const std::string_view header = core::CsvHeader();
    for (const QByteArray &line : RecordFileLines(path)) {
        // The line feed that split() removed goes back on for the comparison with CsvHeader().
        if (line + '\n' != QByteArray(header.data(), qsizetype(header.size())) &&
            !core::ParseRecordLine(line.toStdString()))
            return false;
    }
    return true;
}
