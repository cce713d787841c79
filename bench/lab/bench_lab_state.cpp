// Prints the lab state's figures (meterlab's work per message, apart from the broker and the
// sockets), for 30 and 100 benches of four inputs at quadmeter's pace (20 readings a second a
// bench), with the session's files written to a temporary folder:
//   - CPU per message taken (checked, stored, written to the next batch and the files) and per
//     1000 messages a second as a share of a core, batches every 50 ms and ticks every 250 ms
//     included;
//   - the median batch's size and the time to write it;
//   - the snapshot of every bench after ten minutes (sparklines full): time and size;
//   - a restarted lab reading the session back: time per million readings.
#include "core/reading.h"
#include "core/record_line.h"
#include "lab/lab_state.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr std::int64_t Start = 1'772'409'600'000; // 2026-03-02T00:00Z

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

QByteArray payload(int input, std::int64_t ms, std::uint16_t raw)
{
    const core::RecordEntry e{
        ms, -180, input, raw,
        core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF))};
    std::string line = core::RecordLine(e, core::RecordFormat::Jsonl);
    line.pop_back();
    return QByteArray::fromStdString(line);
}

struct Traffic {
    double cpuPerMessage = 0; // seconds
    double medianBatchBytes = 0;
    double medianBatchSeconds = 0;
    std::size_t messages = 0;
};

// `seconds` of the lab's traffic: each bench polls one input every 50 ms in turn, as quadmeter.
Traffic run(lab::LabState &state, int benches, int seconds, std::int64_t from)
{
    std::vector<QByteArray> topics;
    for (int b = 0; b < benches; ++b)
        for (int input = 0; input < 4; ++input)
            topics.push_back("lab/bench" + QByteArray::number(b + 1) + "/A" +
                             QByteArray::number(input));
    Traffic t;
    std::vector<double> batchBytes, batchSeconds;
    const double begin = cpuSeconds();
    for (std::int64_t ms = 0; ms < seconds * 1000LL; ms += 50) {
        const std::int64_t now = from + ms;
        const int input = int((ms / 50) % 4);
        for (int b = 0; b < benches; ++b) {
            const auto raw = std::uint16_t((ms / 50 + b) % 1024);
            state.Take(topics[std::size_t(b * 4 + input)], payload(input, now, raw), 0, now);
            ++t.messages;
        }
        if (ms % 250 == 0)
            state.Tick(now);
        const double before = cpuSeconds();
        const auto batch = state.TakeBatch(now);
        batchSeconds.push_back(cpuSeconds() - before);
        batchBytes.push_back(batch ? double(batch->size()) : 0.0);
    }
    // Making the payloads is the benches' work, not the lab's: measured apart and taken off.
    const double total = cpuSeconds() - begin;
    const double p0 = cpuSeconds();
    std::size_t sink = 0;
    for (std::size_t i = 0; i < t.messages; ++i)
        sink += std::size_t(payload(int(i % 4), from + std::int64_t(i), std::uint16_t(i)).size());
    const double making = cpuSeconds() - p0;
    t.cpuPerMessage = (total - making) / double(t.messages);
    if (sink == 0)
        std::puts("");
    t.medianBatchBytes = median(batchBytes);
    t.medianBatchSeconds = median(batchSeconds);
    return t;
}

void figures(int benches)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/session";
    constexpr int Seconds = 600; // ten minutes: every sparkline full
    double snapshotSeconds = 0;
    std::size_t snapshotBytes = 0, readings = 0;
    {
        lab::LabState state("lab", dir);
        const Traffic t = run(state, benches, Seconds, Start);
        readings = t.messages;
        const std::int64_t now = Start + Seconds * 1000LL;
        std::vector<double> times;
        for (int i = 0; i < 9; ++i) {
            const double before = cpuSeconds();
            snapshotBytes = std::size_t(state.SnapshotJson(now).size());
            times.push_back(cpuSeconds() - before);
        }
        snapshotSeconds = median(times);
        const double rate = benches * 20.0;
        std::printf("%d benches (%.0f messages/s): %.2f us CPU a message, %.1f %% of a core per "
                    "1000 messages/s (%.1f %% at this rate)\n",
                    benches, rate, t.cpuPerMessage * 1e6, t.cpuPerMessage * 1000 * 100,
                    t.cpuPerMessage * rate * 100);
        std::printf("  batch (50 ms): median %.0f bytes, written in %.0f us (files included)\n",
                    t.medianBatchBytes, t.medianBatchSeconds * 1e6);
        std::printf("  snapshot after 10 minutes: %.1f ms, %.0f kB\n", snapshotSeconds * 1e3,
                    double(snapshotBytes) / 1024);
    }
    const double before = cpuSeconds();
    lab::LabState restarted("lab", dir);
    const double restore = cpuSeconds() - before;
    std::printf("  restart reading back %zu readings: %.2f s (%.2f s per million)\n", readings,
                restore, restore / double(readings) * 1e6);
}

} // namespace

int main()
{
    figures(30);
    figures(100);
    return 0;
}
