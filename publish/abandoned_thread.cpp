#include "publish/abandoned_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::mqtt
{

namespace
{

// The process's own state, as the exit handlers it decides about are.
std::atomic<bool> abandoned{false};

} // namespace

void NoteAbandonedThread()
{
    abandoned.store(true);
}

bool ThreadAbandoned()
{
    return abandoned.load();
}

void EndAtOnceIfThreadAbandoned(int status)
{
    if (!ThreadAbandoned())
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace platform::mqtt
