#pragma once

#include <QByteArray>
#include <QSet>

#include <cstdint>

namespace lab
{

// The benches turned away once the lab is full: how many distinct names, remembering at most
// 1000 of them; past that, every message of a name not remembered counts, so that a flood of
// new names costs no memory.
class RefusedBenches
{
  public:
    static constexpr qsizetype RememberedNames = 1000;

    // A message from a bench refused; true when it changed the count.
    bool Refuse(const QByteArray &name);
    std::uint64_t Count() const { return count_; }

  private:
    QSet<QByteArray> names_;
    std::uint64_t count_ = 0;
};

} // namespace lab
