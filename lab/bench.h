#pragma once

#include "lab/bench_input.h"
#include "lab/bench_status.h"
#include "lab/reading_pace.h"
#include "lab/reading_payload.h"
#include "lab/recent_readings.h"
#include "lab/spark_line.h"
#include "trend/session_store.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace lab
{

// One input of a bench: its latest reading in time, the newest received (what the board reads
// now, also when its clock was set back: the tile's live value), its recent readings as they came
// (repeats are told by them), pace and sparkline.
struct BenchInput {
    std::optional<BenchReading> last;
    std::optional<BenchReading> newest;
    RecentReadings recent;
    ReadingPace pace;
    SparkLine spark;
};

// Where a reading falls among its input's: later than any before (drawn: trend, sparkline and
// tile), earlier than the latest but new (a clock set back, a reading late: kept in the
// session's files and shown on the tile, not drawn), or an exact repeat of a recent one
// (dropped).
enum class ReadingOrder { Latest, OutOfOrder, Repeat };

struct TakenReading {
    ReadingOrder order = ReadingOrder::Latest;
    // A Latest reading after a hole: further from the input's previous than its quiet span (five
    // of its periods, a second at least), once its pace is known. Lines break there.
    bool afterHole = false;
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

    // A reading of the input, received at `receivedSteadyMs` on the lab's steady clock (none for
    // one read back from the session's files: it does not make the bench fresh). A repeat
    // changes nothing.
    TakenReading Take(int input, const BenchReading &reading,
                      std::optional<std::int64_t> receivedSteadyMs);
    // Its status topic said online (true) or offline.
    void Say(bool online);
    // The status re-evaluated at that moment of the steady clock; true when it changed.
    bool UpdateStatus(std::int64_t nowSteadyMs);

  private:
    int index_;
    QByteArray name_;
    QByteArray json_;
    QByteArray csv_;
    std::array<BenchInput, InputCount> inputs_;
    trend::SessionStore store_;
    bool saidOffline_ = false;
    std::optional<std::int64_t> freshUntil_; // steady clock
    BenchStatus status_ = BenchStatus::Stale;
};

} // namespace lab
