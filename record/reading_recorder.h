#pragma once

// The record library (meter_record): the CSV file readings are appended to, the clock that
// stamps its lines, and the name a new record gets. It uses core/ (the record's line) and Qt
// Core only; the windows and meterlog use it, and it uses none of them, nor the serial line.

#include "core/record_line.h"

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string_view>

namespace platform
{

// A record that cannot be opened or written: where, and the system's reason.
class RecordError : public std::runtime_error
{
  public:
    RecordError(const QString &target, const QString &reason)
        : std::runtime_error((target + QStringLiteral(": ") + reason).toStdString()),
          Target(target), Reason(reason)
    {
    }
    QString Target;
    QString Reason;
};

// Appends completed readings to a record, one line each: a file, whose content is kept and
// which gets the CSV header when new or empty, or standard output. Each line is handed to the
// system in one write the moment it is made, so a crash or an unplugged board loses at most the
// line being written, and a reader of the file never sees half of one.
class ReadingRecorder
{
  public:
    explicit ReadingRecorder(core::RecordFormat format = core::RecordFormat::Csv) : format_(format)
    {
    }

    // Throws RecordError when the file cannot be opened for appending, or holds something other
    // than a record of this format; it stays closed then.
    void Open(const QString &path);
    void OpenStandardOutput();
    bool IsOpen() const { return file_.isOpen(); }
    void Close() { file_.close(); }
    // The file's path, or "standard output".
    QString Target() const { return target_; }

    // One line for a completed reading, with the moment it was taken. Does nothing while closed.
    // Throws RecordError when the line cannot be written, and closes: a record with a gap in it
    // must not look whole.
    void Record(const core::RecordEntry &entry);

  private:
    void start(bool empty);
    void write(std::string_view text);

    core::RecordFormat format_;
    QFile file_;
    QString target_;
    bool headerDue_ = false;
};

} // namespace platform
