/*
 * Turns an optional nanosecond timeout into the timespec ppoll() takes, and reports an
 * interrupting signal like a time-out.
 */
#include "posix_terminal/input_wait.h"

#include "posix_terminal/system_failure.h"

namespace posix_terminal
{

int WaitForInput(std::span<pollfd> fds, std::optional<std::chrono::nanoseconds> timeout,
                 const sigset_t *signalMask)
{
    timespec limit{};
    if (timeout) {
        // ppoll() rejects a negative time, so a deadline already past becomes a check that returns
        // at once. 1.5 s splits into tv_sec 1 and tv_nsec 500000000.
        const auto wait = std::max(*timeout, std::chrono::nanoseconds::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        limit.tv_sec = static_cast<time_t>(seconds.count());
        limit.tv_nsec = static_cast<long>((wait - seconds).count());
    }
    const int ready = ppoll(fds.data(), fds.size(), timeout ? &limit : nullptr, signalMask);
    if (ready >= 0)
        return ready;
    if (errno == EINTR)
        return 0;
    throw SystemFailure("cannot wait for input");
}

} // namespace posix_terminal
