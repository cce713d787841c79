#include "platform/readings/reading_recorder.h"

#include <QFileInfo>

#include <cstdio>

namespace platform
{

void ReadingRecorder::Open(const QString &path)
{
    file_.close();
    target_ = path;
    file_.setFileName(path);
    // Unbuffered: every write goes straight to the system, nothing waits in the process. A
    // device or a pipe (/dev/stdout, a FIFO) has no end to append at.
    const QFileInfo info(path);
    const bool appendable = !info.exists() || info.isFile();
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
