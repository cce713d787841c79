/*
 * Explains a missing display in one line instead of letting Qt abort. CurrentDisplaySettings
 * gathers the environment and the platform option, and MissingDisplay judges them before the
 * application object is made. It sees whether a variable is set, not whether a display answers
 * there; that case falls to WindowSystemStartGuard, which watches Qt's messages while the
 * application object is built and ends the process on a fatal one.
 */
#include "shell/display_check.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace platform
{

// An empty result means the start may go ahead. With "wayland;xcb" and only DISPLAY set, the first
// choice notes needsWayland and the second returns empty; with neither set, both flags stay up and
// the message names both variables.
QString MissingDisplay(const DisplaySettings &s)
{
    const bool x11 = !s.x11Display.isEmpty();
    const bool wayland = !s.waylandDisplay.isEmpty();
    if (s.platform.trimmed().isEmpty()) {
        if (x11 || wayland)
            return {};
        return QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it "
                              "from the desktop, set DISPLAY, or run it under xvfb-run");
    }
    // A list ("wayland;xcb") is tried in turn: one platform that can start is enough.
    bool needsX11 = false;
    bool needsWayland = false;
    for (const QString &choice : s.platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A platform may carry parameters after a colon, as in "vnc:size=800x600"; the name alone
        // decides.
        const QString name = choice.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb")) {
            if (x11)
                return {};
            needsX11 = true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return {};
            needsWayland = true;
        } else if (!name.isEmpty()) {
            // offscreen, minimal, vnc, eglfs, linuxfb...: no display variable to check.
            return {};
        }
    }
    if (needsX11 && needsWayland)
        return QStringLiteral("no display: %1 is %2, but neither DISPLAY nor WAYLAND_DISPLAY is "
                              "set; set one of them, or run it under xvfb-run")
            .arg(s.platformSource, s.platform);
    if (needsX11)
        return QStringLiteral("no display: %1 is %2, but DISPLAY is not set; set DISPLAY, or run "
                              "it under xvfb-run")
            .arg(s.platformSource, s.platform);
    if (needsWayland)
        return QStringLiteral("no display: %1 is %2, but WAYLAND_DISPLAY is not set; set "
                              "WAYLAND_DISPLAY, or choose xcb with DISPLAY set")
            .arg(s.platformSource, s.platform);
    // Reached when the list holds no name at all, such as ";": there is nothing to check, so Qt
    // decides.
    return {};
}

DisplaySettings CurrentDisplaySettings(const QStringList &arguments)
{
    DisplaySettings s;
    s.x11Display = qEnvironmentVariable("DISPLAY");
    s.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    s.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!s.platform.isEmpty())
        s.platformSource = QStringLiteral("QT_QPA_PLATFORM");
    // Qt's own option, with one dash or two and its value following; the last one counts.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("-platform") || a == QLatin1String("--platform")) {
            // Replaces the environment's choice, and the source with it, so that the message names
            // the setting that counted. Stepping past the value keeps it from being read as an
            // option.
            s.platform = arguments.at(++i);
            s.platformSource = QStringLiteral("-platform");
        }
    }
    return s;
}

namespace
{

// Kept in a static object because Qt's message handler is a plain function and cannot carry data
// of its own.
struct StartGuardState {
    QString program;
    QtMessageHandler previous = nullptr;
};

StartGuardState &startGuard()
{
    static StartGuardState state;
    return state;
}

void onStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const StartGuardState &state = startGuard();
    // Qt's own message goes out first, so the reason it gives stands above the line added below.
    if (state.previous)
        state.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtFatalMsg)
        return;
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString line =
        QStringLiteral("%1: no display: the window system did not start (DISPLAY is %2); set "
                       "DISPLAY to a running desktop, or run it under xvfb-run\n")
            .arg(state.program, display.isEmpty() ? QStringLiteral("not set")
                                                  : QStringLiteral("\"%1\"").arg(display));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Qt aborts once a handler returns from a fatal message, so this one must not return. _Exit
    // runs no exit handlers or static destructors and may leave streams unflushed, hence the flush
    // before it.
    std::_Exit(1);
}

} // namespace

// One guard at a time: a second would store onStartMessage as its own previous handler, which
// would then call itself without end. The name is set before the handler goes in, so a fatal
// message finds it ready.
WindowSystemStartGuard::WindowSystemStartGuard(const QString &program)
{
    startGuard().program = program;
    previous_ = qInstallMessageHandler(onStartMessage);
    startGuard().previous = previous_;
}

// Puts the former handler back, so that a later fatal message is not reported as a missing
// display.
WindowSystemStartGuard::~WindowSystemStartGuard()
{
    qInstallMessageHandler(previous_);
}

} // namespace platform
