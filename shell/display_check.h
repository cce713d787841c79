#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace platform
{

// What the window system will be started from: the platform asked for and the displays the
// environment names.
struct DisplaySettings {
    QString platform;       // "-platform NAME", else QT_QPA_PLATFORM; empty: Qt's own choice
    QString platformSource; // "-platform" or "QT_QPA_PLATFORM", whichever gave it
    QString x11Display;     // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
};

// Why no window could be shown, as one line for standard error (what to set); empty when there
// is a display for the platform asked for, or the platform needs none (offscreen, minimal, a
// framebuffer). Qt itself would abort the program instead. Pure.
QString MissingDisplay(const DisplaySettings &settings);

// The settings of this run: the program's arguments (Qt's -platform option wins) and the
// environment.
DisplaySettings CurrentDisplaySettings(const QStringList &arguments);

// While the window system starts, a failure Qt would end in an abort (a display named that is
// not there, a platform plugin that cannot start) ends the program with status 1 after one
// line on standard error, "<program>: no display: ...". Qt's own messages still go before it.
class WindowSystemStartGuard
{
  public:
    explicit WindowSystemStartGuard(const QString &program);
    ~WindowSystemStartGuard();
    WindowSystemStartGuard(const WindowSystemStartGuard &) = delete;
    WindowSystemStartGuard &operator=(const WindowSystemStartGuard &) = delete;

  private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace platform
