#pragma once

#include <QEventLoop>
#include <QTimer>

// Waiting inside a real event loop. QTest::qWait and qWaitFor sleep 10 ms between passes, which
// delays every serial arrival and so changes what a poll-and-reply exchange sees.
template <class Predicate> bool WaitUntil(Predicate done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

inline void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
