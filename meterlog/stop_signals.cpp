/*
 * Turns SIGINT and SIGTERM into a callback on the Qt event loop through a socket pair: the signal
 * handler writes a byte to one end, and a notifier on the other drains it and runs the callback.
 * Both descriptors are file-wide, so one instance at a time is served. Elsewhere the callback is
 * stored but not called.
 */
#include "meterlog/stop_signals.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace meterlog
{

#ifdef Q_OS_UNIX

namespace
{

// A signal handler can reach nothing but a plain variable: the write end of the pair.
int signalWriteFd = -1;
int signalReadFd = -1;

extern "C" void onSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalWriteFd, &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop))
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signalWriteFd = fds[0];
    signalReadFd = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(signalReadFd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Non-blocking reads end the loop once the pair is empty, so signals that pile up share
        // one call.
        while (::read(signalReadFd, bytes, sizeof bytes) > 0)
            ;
        if (onStop_)
            onStop_();
    });
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (!notifier_)
        return;
    // The default reactions return before the descriptors close, so the handler cannot write to a
    // closed one.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    notifier_.reset();
    ::close(signalWriteFd);
    ::close(signalReadFd);
    signalWriteFd = signalReadFd = -1;
}

#else

// Elsewhere the default reactions stay: each line still reaches the record in one write.
StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {}
StopSignals::~StopSignals() = default;

#endif

} // namespace meterlog
