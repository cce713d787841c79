#include "bench/lab_page/load_plan.h"

#include <algorithm>

QByteArray LoadPlan::BenchName(int bench)
{
    QByteArray number = QByteArray::number(bench + 1);
    if (number.size() < 2)
        number.prepend('0');
    return "bench" + number;
}

std::chrono::microseconds LoadPlan::Phase(int bench) const
{
    return Period * bench / std::max(1, benches_);
}

std::uint16_t LoadPlan::Reading(int bench, std::uint64_t k)
{
    // Starts spread over the scale, so that the gauges of a bench point different ways.
    const std::uint64_t start = std::uint64_t(bench) * 37 + std::uint64_t(Input(k)) * 56;
    return std::uint16_t((start + k / Inputs) % ReadingCycle);
}
