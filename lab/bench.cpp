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

bool Bench::Take(int input, const BenchReading &reading, std::int64_t receivedUtcMs)
{
    BenchInput &in = inputs_[std::size_t(input)];
    if (in.last && reading.utcMilliseconds <= in.last->utcMilliseconds)
        return false;
    in.last = reading;
    in.pace.Add(reading.utcMilliseconds);
    in.spark.Add(reading.utcMilliseconds, reading.reading);
    store_.Append(input, reading.utcMilliseconds, reading.utcOffsetMinutes, reading.reading);
    const std::int64_t until = receivedUtcMs + in.pace.QuietSpan();
    freshUntil_ = std::max(freshUntil_.value_or(until), until);
    saidOffline_ = false;
    return true;
}

void Bench::Say(bool online)
{
    saidOffline_ = !online;
}

bool Bench::UpdateStatus(std::int64_t nowUtcMs)
{
    const BenchStatus status = StatusAt(saidOffline_, freshUntil_, nowUtcMs);
    if (status == status_)
        return false;
    status_ = status;
    return true;
}

} // namespace lab
