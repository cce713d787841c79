#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace platform
{

// Where a failure that leaves an event handler goes (the serial component's arrival and loss
// handlers, the windows' handlers). The window programs' application shell shows it in its error
// display; a program without windows prints it. Until one is set, it goes to standard error.
// The exception is null when what was thrown is not a std::exception.
using HandlerErrorDisplay = std::function<void(const std::exception *e)>;
void SetHandlerErrorDisplay(HandlerErrorDisplay display);
void ShowHandlerError(const std::exception *e);

// Runs a handler so that no exception reaches the event loop: each goes to the display above.
template <class Handler> void GuardHandler(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &e) {
        ShowHandlerError(&e);
    } catch (...) {
        ShowHandlerError(nullptr);
    }
}

} // namespace platform
