#pragma once

#include <QString>

namespace meterlog
{

// What meterlog tells the user, on standard error only: standard output holds the record. The
// progress line is kept up to date only when standard error is a terminal; a message first
// clears it so that the two never run together.
class Messages
{
  public:
    Messages();

    bool ShowsProgress() const { return terminal_; }
    // "meterlog: <text>" on a line of its own.
    void Say(const QString &text);
    // Replaces the progress line (terminal only).
    void Progress(const QString &text);
    // Clears the progress line.
    void EndProgress();

  private:
    bool terminal_ = false;
    bool progressShown_ = false;
};

} // namespace meterlog
