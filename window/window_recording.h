#pragma once

#include "core/record_line.h"
#include "record/reading_recorder.h"

#include <QString>

#include <functional>

namespace platform
{

// Recording from a window: every reading the window takes (its ReadingTaken) goes to a CSV file.
// A file that cannot be opened or written is said once through the application's error display
// and on standard error, with the system's reason; the window goes on measuring without
// recording.
class WindowRecording
{
  public:
    void Start(const QString &path);
    // Closes the file; no more lines go to it.
    void Stop();
    // Nothing when not recording.
    void Record(const core::RecordEntry &reading);

    bool Active() const { return recorder_.IsOpen(); }
    // The record's path while recording, else empty.
    QString Path() const { return Active() ? recorder_.Target() : QString(); }

    // Called whenever recording starts or ends, an end by failure included (before the failure
    // is said), so that what shows the recording can follow it.
    void SetChangeNotice(std::function<void()> notice) { changed_ = std::move(notice); }

  private:
    void fail(const RecordError &e);
    void changed() const;

    ReadingRecorder recorder_;
    std::function<void()> changed_;
};

} // namespace platform
