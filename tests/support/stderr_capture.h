#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This process's standard error sent to a file while the object lives, for a test to read what
// a window said there. Restored when the object goes.
class StderrCapture
{
  public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Every whole line written so far.
    QStringList Lines() const;
    // Those that contain the text.
    QStringList LinesWith(const QString &text) const;
    // Everything written so far, as bytes.
    QByteArray Text() const;

  private:
    QTemporaryDir dir_;
    int saved_ = -1;
};
