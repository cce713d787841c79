/*
 * Runs nested event loops so that timers, sockets and processes are served while a test waits.
 * Conditions are polled from a timer inside the loop.
 */
#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace
{
constexpr std::chrono::milliseconds CheckInterval{2};
} // namespace

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    // A condition that already holds returns without any event being processed.
    if (condition())
        return true;
    QEventLoop loop;
    bool met = false;
    QTimer check;
    check.setInterval(CheckInterval);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    // The last look catches a condition that came true between the final check and the timeout.
    return met || condition();
}

void RunEventLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void RunPendingEvents()
{
    // A queued call can queue another (a loss noticed, then handled): a few passes settle it.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
