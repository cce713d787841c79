/*
 * Keeps one callback for the whole program that receives failures from handlers, and prints them
 * to standard error as long as none is set.
 */
#include "serial/handler_errors.h"

#include <cstdio>

namespace platform
{

namespace
{

HandlerErrorDisplay &display()
{
    static HandlerErrorDisplay instance;
    return instance;
}

} // namespace

void SetHandlerErrorDisplay(HandlerErrorDisplay display_)
{
    display() = std::move(display_);
}

void ShowHandlerError(const std::exception *e)
{
    if (display()) {
        display()(e);
        return;
    }
    std::fprintf(stderr, "%s\n", e ? e->what() : "unknown error");
}

} // namespace platform
