#pragma once

#include "core/record_line.h"
#include "platform/readings/reading_recorder.h"

#include <QString>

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
    // Nothing when not recording.
    void Record(const core::RecordEntry &reading);

  private:
    void fail(const RecordError &e);

    ReadingRecorder recorder_;
};

} // namespace platform
