#include "lab/bench.h"

#include "lab/csv_field.h"
#include "lab/json_text.h"
#include "lab/lab_state.h"

#include <algorithm>

namespace lab
{

Bench::Bench(int index, QByteArray name)
    : index_(index), name_(std::move(name)), csv_(CsvTextField(name_)),
      store_(InputCount, BenchStoreCapacity)
{
    AppendJsonString(json_, name_);
}

TakenReading Bench::Take(int input, const BenchReading &reading,
                         std::optional<std::int64_t> receivedSteadyMs)
{
    BenchInput &in = inputs_[std::size_t(input)];
    TakenReading taken;
    // Only a reading not later than the latest can repeat one.
    const bool late = in.last && reading.utcMilliseconds <= in.last->utcMilliseconds;
    if (late && in.recent.Holds(reading.utcMilliseconds, reading.reading)) {
        taken.order = ReadingOrder::Repeat;
        return taken;
    }
    in.recent.Add(reading.utcMilliseconds, reading.reading);
    in.newest = reading;
    if (late) {
        // The store, the sparkline and the pace follow time order; this one is kept on disk and
        // is the live value (what the board reads now).
        taken.order = ReadingOrder::OutOfOrder;
    } else {
        taken.afterHole = in.last && in.pace.Period() &&
                          reading.utcMilliseconds - in.last->utcMilliseconds > in.pace.QuietSpan();
        in.last = reading;
        in.pace.Add(reading.utcMilliseconds);
        in.spark.Add(reading.utcMilliseconds, reading.reading, taken.afterHole);
        store_.Append(input, reading.utcMilliseconds, reading.utcOffsetMinutes, reading.reading);
    }
    if (receivedSteadyMs) {
        // Out of order or not, the bench is alive.
        const std::int64_t until = *receivedSteadyMs + in.pace.QuietSpan();
        freshUntil_ = std::max(freshUntil_.value_or(until), until);
    }
    saidOffline_ = false;
    return taken;
}

void Bench::Say(bool online)
{
    saidOffline_ = !online;
}

bool Bench::UpdateStatus(std::int64_t nowSteadyMs)
{
    const BenchStatus status = StatusAt(saidOffline_, freshUntil_, nowSteadyMs);
    if (status == status_)
        return false;
    status_ = status;
    return true;
}

} // namespace lab
