#pragma once

#include "tests/support/event_wait.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>

// How long a test waits for meterlog: only a bound for a hung run, never a judge of speed.
inline constexpr std::chrono::milliseconds WaitMs{20000};

// meterlog as a user starts it; standard output and error kept for the test.
class Meterlog
{
  public:
    explicit Meterlog(const QStringList &args,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
        : Meterlog(QStringLiteral(METERLOG_PATH), args, env)
    {
    }
    // Another program that runs meterlog (setpriv, say).
    Meterlog(const QString &program, const QStringList &args,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        process_.setProcessEnvironment(env);
        process_.start(program, args);
        process_.waitForStarted();
    }
    ~Meterlog()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The exit status once it ended by itself; -1 when it did not, or was killed.
    int Wait()
    {
        if (!WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, WaitMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void Signal(int signal) { ::kill(pid_t(process_.processId()), signal); }
    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 ProcessId() const { return process_.processId(); }
    QString Out() { return QString::fromUtf8(out_ += process_.readAllStandardOutput()); }
    QStringList ErrLines()
    {
        err_ += process_.readAllStandardError();
        return QString::fromUtf8(err_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

  private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};
