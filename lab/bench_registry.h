#pragma once

#include "lab/bench.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <vector>

namespace lab
{

// The lab's benches by name, in the order they came (their index), at most MaxBenches.
class BenchRegistry
{
  public:
    Bench *Find(const QByteArray &name) const;
    // The bench of that name, a new one (`added`) while there is room; null when the lab is full.
    Bench *FindOrAdd(const QByteArray &name, bool &added);
    // A bench read back from the session folder with its own index; null when the name or the
    // index is taken already or the lab is full.
    Bench *Restore(int index, const QByteArray &name);

    const std::vector<std::unique_ptr<Bench>> &Benches() const { return benches_; }

  private:
    std::vector<std::unique_ptr<Bench>> benches_;
    QHash<QByteArray, Bench *> byName_;
    int lastIndex_ = 0;
};

} // namespace lab
