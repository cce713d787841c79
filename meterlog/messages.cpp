#include "meterlog/messages.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace meterlog
{

Messages::Messages()
{
#ifdef Q_OS_UNIX
    terminal_ = ::isatty(STDERR_FILENO) == 1;
#endif
}

void Messages::Say(const QString &text)
{
    EndProgress();
    std::fprintf(stderr, "meterlog: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void Messages::Progress(const QString &text)
{
    if (!terminal_)
        return;
    // Back to the start of the line, the text, then erase what a longer text left behind.
    std::fprintf(stderr, "\r%s\033[K", qPrintable(text));
    std::fflush(stderr);
    progressShown_ = true;
}

void Messages::EndProgress()
{
    if (!progressShown_)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progressShown_ = false;
}

} // namespace meterlog
