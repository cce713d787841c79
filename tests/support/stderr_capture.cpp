/*
 * Points file descriptor 2 at a file in a temporary folder and puts the saved descriptor back on
 * destruction. Text() reads that file afresh at each call, and Lines() and LinesWith() narrow it
 * down.
 */
#include "tests/support/stderr_capture.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

QString capturePath(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("stderr"));
}

} // namespace

StderrCapture::StderrCapture()
{
    // Text buffered earlier belongs to the old target, so it leaves before the switch.
    std::fflush(stderr);
    const int file = ::open(QFile::encodeName(capturePath(dir_)).constData(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Standard error stays as it was, and saved_ at -1 tells the destructor so.
    if (file < 0)
        return;
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

StderrCapture::~StderrCapture()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

QByteArray StderrCapture::Text() const
{
    std::fflush(stderr);
    QFile file(capturePath(dir_));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList StderrCapture::Lines() const
{
    // With "a\nb" the cut below keeps 2 bytes; without a line feed lastIndexOf() gives -1, and
    // nothing stays.
    QByteArray text = Text();
    // A line still being written is not a line yet.
    text.truncate(text.lastIndexOf('\n') + 1);
    return QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList StderrCapture::LinesWith(const QString &text) const
{
    return Lines().filter(text);
}
