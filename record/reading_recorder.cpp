#include "record/reading_recorder.h"

#include "core/record_format_check.h"

#include <QFileInfo>

#include <cstdio>

namespace platform
{

namespace
{

// Readings appended in another format would leave a file that neither a CSV reader nor a JSON
// one takes whole; anything else is no record to append to. Throws RecordError with the reason.
// A file this user may only write to is taken as it is.
void checkRecordFormat(const QString &path, core::RecordFormat format)
{
    constexpr qint64 LongestLine = 4096;
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return;
    const QByteArray line = existing.readLine(LongestLine);
    const auto found =
        core::RecordFormatOfFirstLine(std::string_view(line.constData(), std::size_t(line.size())));
    if (!found)
        throw RecordError(path, QStringLiteral("it is not a record of readings (its first line "
                                               "is neither CSV nor a JSON line); choose another "
                                               "file"));
    if (*found != format)
        throw RecordError(path, QStringLiteral("it holds %1, not %2; append to a record of the "
                                               "same format, or choose a new file")
                                    .arg(QLatin1String(core::RecordFormatName(*found)),
                                         QLatin1String(core::RecordFormatName(format))));
}

} // namespace

void ReadingRecorder::Open(const QString &path)
{
    file_.close();
    target_ = path;
    file_.setFileName(path);
    // Unbuffered: every write goes straight to the system, nothing waits in the process. A
    // device or a pipe (/dev/stdout, a FIFO) has no end to append at.
    const QFileInfo info(path);
    const bool appendable = !info.exists() || info.isFile();
    if (info.isFile() && info.size() > 0)
        checkRecordFormat(path, format_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered |
                    (appendable ? QIODevice::Append : QIODevice::NotOpen)))
        throw RecordError(path, file_.errorString());
    start(file_.size() == 0);
}

void ReadingRecorder::OpenStandardOutput()
{
    file_.close();
    target_ = QStringLiteral("standard output");
    if (!file_.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw RecordError(target_, file_.errorString());
    // A pipe or a terminal starts a fresh record; a file it was redirected to may go on one.
    start(file_.isSequential() || file_.size() == 0);
}

void ReadingRecorder::start(bool empty)
{
    headerDue_ = empty && format_ == core::RecordFormat::Csv;
}

void ReadingRecorder::Record(const core::RecordEntry &entry)
{
    if (!file_.isOpen())
        return;
    if (headerDue_) {
        write(core::CsvHeader());
        headerDue_ = false;
    }
    write(core::RecordLine(entry, format_));
}

void ReadingRecorder::write(std::string_view text)
{
    const qint64 size = qint64(text.size());
    if (file_.write(text.data(), size) != size) {
        const QString reason = file_.errorString();
        file_.close();
        throw RecordError(target_, reason);
    }
}

} // namespace platform
