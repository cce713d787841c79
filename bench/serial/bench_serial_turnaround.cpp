// How fast the program answers the board: from the board's low byte leaving to the program's
// 0xFF reaching the board, with the serial component and unimeter's exchange in a Qt event
// loop over a pseudo-terminal. Prints median and 99th percentile.
#include "bench/serial/pty_peer.h"
#include "core/reading.h"
#include "core/single_channel_exchange.h"
#include "serial/vacomm.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

namespace
{

constexpr int Exchanges = 2000;
constexpr std::chrono::seconds Deadline{120};

double Microseconds(std::chrono::nanoseconds d)
{
    return d.count() / 1000.0;
}

std::chrono::microseconds CpuTime()
{
    // RUSAGE_SELF covers all threads of the process, so the board thread's time is in the figure
    // too.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<PtyPeer> made;
    try {
        // Held by pointer so that the peer outlives the try block, which is there for the
        // constructor's exception.
        made = std::make_unique<PtyPeer>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_serial_turnaround: %s\n", e.what());
        return 1;
    }
    PtyPeer &peer = *made;
    qputenv("METER_PORTS", QByteArray::fromStdString(peer.Path()));
    peer.Start();

    platform::TVaComm comm;
    comm.SetPortNum(1);
    try {
        comm.Open();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_serial_turnaround: %s\n", e.what());
        return 1;
    }
    core::SingleChannelExchange exchange(comm);
    int completed = 0;
    bool wrong = false;
    // 0x02A7 goes in as its high byte 0x02 and low byte 0xA7.
    const float expected = core::ReadingToVolts(PtyPeer::Reading >> 8, PtyPeer::Reading & 0xFF);
    const auto cpuBefore = CpuTime();
    comm.OnRxChar = [&](int) {
        const core::Taken taken = exchange.Arrival();
        // Bytes that do not complete a reading neither count nor start a poll, so one exchange
        // ends before the next begins.
        if (!taken.IsReading())
            return;
        wrong = wrong || taken.volts != expected;
        if (++completed >= Exchanges) {
            app.quit();
            return;
        }
        // The next poll at once: the figure is the reply path, not the poll interval.
        QTimer::singleShot(0, &comm, [&] { exchange.Tick(); });
    };
    // Only the first poll starts here; each later one is started by the reading before it.
    QTimer::singleShot(0, &comm, [&] { exchange.Tick(); });
    // Should a reading never complete, nothing starts another poll and this ends the loop; the
    // figures then cover the exchanges timed so far.
    QTimer::singleShot(Deadline, &app, &QCoreApplication::quit);
    app.exec();
    // Taken before the port is closed and the thread joined, so that shutting down is not counted.
    const auto cpu = CpuTime() - cpuBefore;
    comm.Close();
    // The join in Stop comes before the times are read, since the board thread appends to them
    // without a lock.
    peer.Stop();

    std::vector<std::chrono::nanoseconds> t = peer.Turnarounds();
    if (t.empty()) {
        std::fprintf(stderr, "bench_serial_turnaround: no exchange completed\n");
        return 1;
    }
    std::sort(t.begin(), t.end());
    // With 2000 sorted times, q = 0.5 picks index 1000; the min keeps the index within the vector.
    const auto at = [&](double q) { return t[std::min(t.size() - 1, std::size_t(q * t.size()))]; };
    std::printf("serial turnaround, board's low byte out -> program's 0xFF in (pty, TVaComm + "
                "single-channel exchange)\n");
    std::printf("  exchanges %zu%s\n", t.size(), wrong ? "  (WRONG READINGS SEEN)" : "");
    std::printf("  median %.1f us   p90 %.1f us   p99 %.1f us   max %.1f us\n",
                Microseconds(at(0.5)), Microseconds(at(0.9)), Microseconds(at(0.99)),
                Microseconds(t.back()));
    std::printf("  targets: median <= 100 us, p99 <= 500 us\n");
    std::printf("  process CPU per exchange %.1f us (program and board thread, both replies)\n",
                double(cpu.count()) / std::max(1, completed));
    // Only a wrong reading fails the run here; the targets are printed, not enforced.
    return wrong ? 1 : 0;
}
