#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <span>

namespace posix_terminal
{

// Waits until one of `fds` is ready or `timeout` passed (none: no limit), with `signalMask` in
// force meanwhile (nullptr: the current one). Returns how many are ready; 0 for a time-out or a
// signal (the caller looks at its stop flag). Any other failure throws std::system_error: it is
// never mistaken for a time-out.
int WaitForInput(std::span<pollfd> fds, std::optional<std::chrono::nanoseconds> timeout,
                 const sigset_t *signalMask = nullptr);

} // namespace posix_terminal
