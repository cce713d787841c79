/*
 * Works out a bench's status, its last word weighing before the age of its readings.
 */
#include "lab/bench_status.h"

namespace lab
{

const char *StatusName(BenchStatus status)
{
    switch (status) {
    case BenchStatus::Online:
        return "online";
    case BenchStatus::Stale:
        return "stale";
    case BenchStatus::Offline:
        break;
    }
    return "offline";
}

BenchStatus StatusAt(bool saidOffline, std::optional<std::int64_t> freshUntil,
                     std::int64_t nowSteadyMs)
{
    if (saidOffline)
        return BenchStatus::Offline;
    // The limit itself is too late: fresh until 5000, a bench is stale at 5000.
    if (freshUntil && nowSteadyMs < *freshUntil)
        return BenchStatus::Online;
    return BenchStatus::Stale;
}

} // namespace lab
