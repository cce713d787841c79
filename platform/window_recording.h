#pragma once

#include "reading_recorder.h"

#include <QString>

#include <cstdint>

namespace platform
{

// Recording from a window: every completed reading goes to a CSV file. A file that cannot be
// opened or written is said once through the application's error display and on standard
// error, with the system's reason; the window goes on measuring without recording.
class WindowRecording
{
  public:
    void Start(const QString &path);
    // Nothing when not recording.
    void Record(int input, std::uint16_t reading, float volts);

  private:
    void fail(const RecordError &e);

    ReadingRecorder recorder_;
};

} // namespace platform
