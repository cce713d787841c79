#pragma once

#include <QLockFile>
#include <QString>

namespace lab
{

// One meterlab per state folder: a second one would append to the same session's files and cut
// what it takes for the first one's half-written lines. The lock is a file in the folder, held
// while meterlab runs; one left by a meterlab that was killed is taken over (the process it
// names is gone).
class StateLock
{
  public:
    explicit StateLock(const QString &stateFolder);

    // True when this meterlab holds the folder now; otherwise Problem() says why not.
    bool Take();
    QString Problem() const { return problem_; }

  private:
    QString folder_;
    QLockFile lock_;
    QString problem_;
};

} // namespace lab
