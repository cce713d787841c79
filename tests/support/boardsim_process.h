#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A simulated board for one test: started with the given options, its terminal path read from
// its first output line. Stopped (SIGTERM) when the object goes.
class BoardsimProcess
{
  public:
    explicit BoardsimProcess(const QStringList &options = {});
    ~BoardsimProcess();
    BoardsimProcess(const BoardsimProcess &) = delete;
    BoardsimProcess &operator=(const BoardsimProcess &) = delete;

    bool Started() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    // A command line on the board's standard input, e.g. "0=512".
    void Command(const QByteArray &line);
    // The next line the board printed after its path (e.g. "flooded 1048576"), without its line
    // break; empty while none has come. Lines come in while an event loop runs.
    QByteArray TakeLine();
    // Gone at once, as when a USB cable is pulled: the terminal closes under the client.
    void Kill();
    // Stops and resumes the process (SIGSTOP, SIGCONT): a board that no longer reads.
    void Pause();
    void Resume();
    void Signal(int signal);
    // SIGTERM and wait; the exit code, or -1 when it did not end normally.
    int Terminate();
    // Waits for the end after a signal; the exit code, or -1 when it did not end normally.
    int WaitForExit();

    long long ProcessId() const { return process_.processId(); }

    static QString Program();

  private:
    QProcess process_;
    QString path_;
};
