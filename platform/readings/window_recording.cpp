#include "platform/readings/window_recording.h"

#include "platform/serial/handler_errors.h"

#include <stdexcept>

namespace platform
{

void WindowRecording::Start(const QString &path)
{
    try {
        recorder_.Open(path);
    } catch (const RecordError &e) {
        fail(e);
    }
}

void WindowRecording::Record(const core::RecordEntry &reading)
{
    try {
        recorder_.Record(reading);
    } catch (const RecordError &e) {
        fail(e);
    }
}

void WindowRecording::fail(const RecordError &e)
{
    // The recorder has closed, so this is the only time the user hears of it.
    const QString text =
        QStringLiteral("No se pueden grabar las lecturas en %1: %2").arg(e.Target, e.Reason);
    const std::runtime_error failure(text.toStdString());
    ShowHandlerError(&failure);
}

} // namespace platform
