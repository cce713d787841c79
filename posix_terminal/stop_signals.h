#pragma once

#include <csignal>

namespace posix_terminal
{

// SIGINT, SIGTERM and SIGHUP ask a simulated board to end cleanly (its link removed). They are
// held back except while the program waits for input with WaitMask(): one that comes just
// before the wait still ends it at once, and none interrupts a system call elsewhere. Writing
// to a vanished reader fails instead of killing (SIGPIPE), and reading standard input from the
// background of a shell fails instead of stopping the program (SIGTTIN). One per process.
class StopSignals
{
  public:
    StopSignals(); // throws std::system_error
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool Requested() const { return requested != 0; }
    const sigset_t &WaitMask() const { return waitMask; }

  private:
    static void Request(int);
    static volatile std::sig_atomic_t requested;

    sigset_t previousMask{};
    sigset_t waitMask{};
};

} // namespace posix_terminal
