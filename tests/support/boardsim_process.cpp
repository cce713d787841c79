#include "tests/support/boardsim_process.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

namespace
{
// Generous: a loaded machine may take a while to start a process.
constexpr std::chrono::milliseconds StartTimeout = 30s;
constexpr std::chrono::milliseconds StopTimeout = 30s;
} // namespace

QString BoardsimProcess::Program()
{
    return QStringLiteral(BOARDSIM_PATH);
}

BoardsimProcess::BoardsimProcess(const QStringList &options)
{
    process_.setProgram(Program());
    process_.setArguments(options);
    // In a sanitized build the board's leak check at exit was seen to spin for over half a
    // minute on a busy machine, so the board outlived the test's wait to stop it; the board is
    // the tests' instrument, and its memory errors are still caught.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
    process_.setProcessEnvironment(environment);
    process_.start();
    if (!process_.waitForStarted(int(StartTimeout.count())))
        return;
    const QDeadlineTimer deadline(StartTimeout);
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           process_.state() == QProcess::Running)
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    if (process_.canReadLine())
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

BoardsimProcess::~BoardsimProcess()
{
    if (process_.state() != QProcess::NotRunning)
        Terminate();
}

void BoardsimProcess::Command(const QByteArray &line)
{
    process_.write(line + '\n');
    while (process_.bytesToWrite() > 0 && process_.waitForBytesWritten(int(StopTimeout.count())))
        ;
}

QByteArray BoardsimProcess::TakeLine()
{
    return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
}

void BoardsimProcess::Kill()
{
    process_.kill();
    process_.waitForFinished(int(StopTimeout.count()));
}

void BoardsimProcess::Pause()
{
    Signal(SIGSTOP);
}

void BoardsimProcess::Resume()
{
    Signal(SIGCONT);
}

void BoardsimProcess::Signal(int signal)
{
    if (process_.processId() > 0)
        ::kill(pid_t(process_.processId()), signal);
}

int BoardsimProcess::Terminate()
{
    process_.terminate();
    Signal(SIGCONT); // a paused board must run to see the signal
    return WaitForExit();
}

int BoardsimProcess::WaitForExit()
{
    if (!process_.waitForFinished(int(StopTimeout.count()))) {
        process_.kill();
        process_.waitForFinished(int(StopTimeout.count()));
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
