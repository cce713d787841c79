#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated board as its own process, as a user runs it for a demo.
class BoardProcess
{
  public:
    explicit BoardProcess(const QStringList &options);
    ~BoardProcess();
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    QString Path() const { return path_; }
    // A line on the board's standard input, e.g. "0=512".
    void Command(const QString &line);
    // Gone at once, like a pulled cable.
    void Kill();

  private:
    QProcess process_;
    QString path_;
};
