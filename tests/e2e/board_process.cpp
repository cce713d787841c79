/*
 * Runs the board simulator as a child process, takes its first output line as the path, feeds it
 * commands on standard input and ends it on destruction.
 */
#include "board_process.h"

BoardProcess::BoardProcess(const QStringList &options)
{
    process_.start(QStringLiteral(BOARDSIM_PATH), options);
    if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000)) {
        // Output can arrive in pieces, so wait for a whole line.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
}

BoardProcess::~BoardProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

void BoardProcess::Command(const QString &line)
{
    process_.write((line + QLatin1Char('\n')).toLocal8Bit());
    process_.waitForBytesWritten(5000);
}

void BoardProcess::Kill()
{
    process_.kill();
    process_.waitForFinished(5000);
}
