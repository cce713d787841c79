#include "window_recording.h"

#include "application.h"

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

void WindowRecording::Record(int input, std::uint16_t reading, float volts)
{
    try {
        recorder_.Record(input, reading, volts);
    } catch (const RecordError &e) {
        fail(e);
    }
}

void WindowRecording::fail(const RecordError &e)
{
    // The recorder has closed, so this is the only time the user hears of it: in the window,
    // and in the words meterlog uses for whoever started the program from a terminal.
    Application::TellTerminal(
        QStringLiteral("cannot write to %1: %2; measuring goes on without recording")
            .arg(e.Target, e.Reason));
    const QString text =
        QStringLiteral("No se pueden grabar las lecturas en %1: %2").arg(e.Target, e.Reason);
    Application::ShowException(std::runtime_error(text.toStdString()));
}

} // namespace platform
