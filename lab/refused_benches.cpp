/*
 * Counts a refused name once if there is room to remember it, otherwise at each of its messages.
 */
#include "lab/refused_benches.h"

namespace lab
{

bool RefusedBenches::Refuse(const QByteArray &name)
{
    if (names_.contains(name))
        return false;
    if (names_.size() < RememberedNames)
        names_.insert(name);
    ++count_;
    return true;
}

} // namespace lab
