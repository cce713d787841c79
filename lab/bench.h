#pragma once

#include "lab/bench_input.h"
#include "lab/bench_status.h"
#include "lab/reading_pace.h"
#include "lab/reading_payload.h"
#include "lab/spark_line.h"
#include "trend/session_store.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace lab
{

// One input of a bench: its last reading (the one duplicates are told by), pace and sparkline.
struct BenchInput {
    std::optional<BenchReading> last;
    ReadingPace pace;
    SparkLine spark;
};

// One bench as the lab knows it: name, what it last said, its inputs and the session's readings.
class Bench
{
  public:
    Bench(int index, QByteArray name);

    int Index() const { return index_; }                 // from 1: benches/NNNN.csv
    const QByteArray &Name() const { return name_; }     // UTF-8
    const QByteArray &JsonName() const { return json_; } // as a JSON string, quotes included
    const QByteArray &CsvName() const { return csv_; }   // as a CSV field

    const BenchInput &Input(int input) const { return inputs_[std::size_t(input)]; }
    bool HasInput(int input) const { return Input(input).last.has_value(); }
    const trend::SessionStore &Store() const { return store_; }
    BenchStatus Status() const { return status_; }

    // A reading of the input, received at `receivedUtcMs` on the lab's clock: false (and nothing
    // kept) when its time is not later than that input's last one, a duplicate.
    bool Take(int input, const BenchReading &reading, std::int64_t receivedUtcMs);
    // Its status topic said online (true) or offline.
    void Say(bool online);
    // The status re-evaluated at that moment; true when it changed.
    bool UpdateStatus(std::int64_t nowUtcMs);

  private:
    int index_;
    QByteArray name_;
    QByteArray json_;
    QByteArray csv_;
    std::array<BenchInput, InputCount> inputs_;
    trend::SessionStore store_;
    bool saidOffline_ = false;
    std::optional<std::int64_t> freshUntil_;
    BenchStatus status_ = BenchStatus::Stale;
};

} // namespace lab
