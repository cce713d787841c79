/*
 * Owns the benches and looks them up by name; new and restored benches both enter through Restore,
 * which does the uniqueness checks.
 */
#include "lab/bench_registry.h"

#include "lab/lab_state.h"

#include <algorithm>

namespace lab
{

Bench *BenchRegistry::Find(const QByteArray &name) const
{
    return byName_.value(name, nullptr);
}

Bench *BenchRegistry::FindOrAdd(const QByteArray &name, bool &added)
{
    added = false;
    if (Bench *bench = Find(name))
        return bench;
    if (benches_.size() >= MaxBenches)
        return nullptr;
    added = true;
    return Restore(lastIndex_ + 1, name);
}

Bench *BenchRegistry::Restore(int index, const QByteArray &name)
{
    if (benches_.size() >= MaxBenches || index <= 0 || byName_.contains(name) ||
        std::any_of(benches_.begin(), benches_.end(),
                    [index](const auto &b) { return b->Index() == index; }))
        return nullptr;
    benches_.push_back(std::make_unique<Bench>(index, name));
    // Keeps the highest index, not the latest: after restoring 7 and then 3, the next new bench
    // gets 8.
    lastIndex_ = std::max(lastIndex_, index);
    // The map's plain pointers survive growth of the vector, since each bench has its own
    // allocation.
    byName_.insert(name, benches_.back().get());
    return benches_.back().get();
}

} // namespace lab
