/*
 * Turns the stop signals into a flag for the program's waiting loop. The constructor clears the
 * flag, installs the handlers, then blocks the signals and derives the mask that lets them through
 * during a wait. The destructor puts back the signal mask.
 */
#include "posix_terminal/stop_signals.h"

#include "posix_terminal/system_failure.h"

#include <cerrno>

namespace posix_terminal
{

namespace
{

constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

void Ignore(int signal)
{
    struct sigaction action {
    };
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, nullptr) != 0)
        throw SystemFailure("cannot ignore signal " + std::to_string(signal));
}

} // namespace

volatile std::sig_atomic_t StopSignals::requested = 0;

StopSignals::StopSignals()
{
    requested = 0;
    sigset_t stopSet;
    sigemptyset(&stopSet);
    struct sigaction action {
    };
    action.sa_handler = Request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the wait returns at once
    for (const int signal : StopSignalNumbers) {
        sigaddset(&stopSet, signal);
        if (sigaction(signal, &action, nullptr) != 0)
            throw SystemFailure("cannot handle signal " + std::to_string(signal));
    }
    Ignore(SIGPIPE);
    Ignore(SIGTTIN);
    // pthread_sigmask() returns its error instead of setting errno, so the number is passed on
    // explicitly.
    if (const int error = pthread_sigmask(SIG_BLOCK, &stopSet, &previousMask))
        throw SystemFailure("cannot hold back the stop signals", error);
    // Built from the earlier mask, so other signals the caller had blocked stay blocked during the
    // wait.
    waitMask = previousMask;
    for (const int signal : StopSignalNumbers)
        sigdelset(&waitMask, signal);
}

StopSignals::~StopSignals()
{
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

// Runs as a signal handler, so it does nothing but set a volatile sig_atomic_t.
void StopSignals::Request(int)
{
    requested = 1;
}

} // namespace posix_terminal
