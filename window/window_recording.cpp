#include "window/window_recording.h"

#include "serial/handler_errors.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

namespace platform
{

void WindowRecording::Start(const QString &path)
{
    try {
        recorder_.Open(path);
    } catch (const RecordError &e) {
        fail(e);
        return;
    }
    changed();
}

void WindowRecording::Stop()
{
    if (!Active())
        return;
    recorder_.Close();
    changed();
}

void WindowRecording::Record(const core::RecordEntry &reading)
{
    if (!Active())
        return;
    try {
        recorder_.Record(reading);
    } catch (const RecordError &e) {
        fail(e);
    }
}

void WindowRecording::fail(const RecordError &e)
{
    // The recorder has closed, so this is the only time the user hears of it: in the window,
    // and in the words meterlog uses for whoever started the program from a terminal.
    changed();
    const QString line =
        QStringLiteral("%1: cannot write to %2: %3; measuring goes on without recording\n")
            .arg(QCoreApplication::applicationName(), e.Target, e.Reason);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    const QString text = QCoreApplication::translate("platform::WindowRecording",
                                                     "No se pueden grabar las lecturas en %1: %2")
                             .arg(e.Target, e.Reason);
    const std::runtime_error failure(text.toStdString());
    ShowHandlerError(&failure);
}

void WindowRecording::changed() const
{
    if (changed_)
        changed_();
}

} // namespace platform
