#pragma once

// The lab library (meter_lab): what meterlab knows of the lab, apart from any socket. It takes
// the benches' MQTT messages as untrusted input (topic and payload checked, duplicates and
// floods counted, never stored), keeps each bench's status, inputs, last readings, sparkline
// and session store, writes the stream's messages with their sequence numbers and holds the
// latest for a client that resumes, and keeps the session's readings in its folder on disk
// (read back when meterlab starts again the same day). It uses core/ (record times, volts and
// lines), trend/'s store and decimation, and Qt Core only; meterlab uses it.

#include "lab/lab_time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lab
{

inline constexpr std::size_t MaxPayloadBytes = 1024;
inline constexpr std::size_t MaxBenches = 500;
inline constexpr std::size_t MaxBenchNameBytes = 64;
// Stream messages held for clients that resume: 30 s of 50 ms batches.
inline constexpr std::size_t ReplayMessages = 600;
// Readings a bench's session store holds: a 5-hour lesson at quadmeter's pace.
inline constexpr std::size_t BenchStoreCapacity = 400'000;
// How far ahead of the lab's clock a reading may be dated. A bench whose clock is a minute fast
// (set by hand, never synchronised) is taken with a minute to spare; a reading dated further
// ahead is refused: taken, it would put every true reading of its input out of time order
// (kept, but not drawn) until the clock caught up, so that is the most a wrong clock can hide.
inline constexpr std::int64_t MaxAheadMilliseconds = 2 * 60 * 1000;

// What the lab did not take, and (outOfOrder) what it kept but could not draw in time order.
struct IgnoredCounts {
    std::uint64_t badTopics = 0, badPayloads = 0, oversized = 0, duplicates = 0, ignoredBenches = 0,
                  ahead = 0, outOfOrder = 0;
    bool operator==(const IgnoredCounts &) const = default;
};

// The lab's whole state; lives on meterlab's main thread. Qt Core only, no I/O but its
// session folder. Times are passed in (UTC milliseconds, and the steady clock's where status
// and staleness are decided), so that they are decided the same way in tests as in the program.
class LabState
{
  public:
    // prefix like "lab" (no trailing slash); sessionDir: the session folder (created; read back
    // when it holds a session), empty = keep nothing on disk (tests). A reading read back is
    // judged as if it came now (`nowUtcMs`, the system's clock when not given): one dated too
    // far ahead is left out again.
    LabState(QByteArray prefix, QString sessionDir, std::optional<std::int64_t> nowUtcMs = {});
    ~LabState(); // flushes the session's files
    LabState(const LabState &) = delete;
    LabState &operator=(const LabState &) = delete;

    QString LoadError() const; // why the session folder could not be used, or empty

    enum class Outcome {
        Reading,
        OutOfOrder, // earlier than its input's latest: kept, counted, streamed late (tile only)
        Status,
        StatusWithoutBench, // a status of a bench that sent no reading yet: no bench is made
        Cleared,            // an empty status: a retained one taken back
        RetainedReading,    // kept by the broker: the benches never retain one
        Duplicate,
        Ahead, // dated more than MaxAheadMilliseconds ahead of the lab's clock
        BadTopic,
        BadPayload,
        Oversized,
        IgnoredBench,
        NotOurs
    };
    // How a message came: published while the lab listened, or kept by the broker from before
    // (the retained flag), maybe from an earlier lesson.
    enum class Delivery { Live, Retained };
    // One MQTT message as received (topic in full, payload as is, or only its size when the
    // subscriber already cut it: payloadSize > payload.size()). A bench appears with its first
    // reading: a status only speaks for a bench the lab knows, a retained "online" not at all,
    // and a retained reading is an old one or nobody's.
    Outcome Take(const QByteArray &topic, const QByteArray &payload, std::size_t payloadSize,
                 LabTime now, Delivery delivery = Delivery::Live);
    void Tick(LabTime now); // status "stale" re-evaluated; call every 250 ms

    // A new session: readings dated before it began (`beganUtcMs`, the lab's clock) belong to
    // the earlier session and go to `earlier` (its files and counts), never to this one; the
    // broker holds them for meterlab from before, or loggers send them after a reconnect.
    // Statuses stay here. `earlier`'s batches and notices are taken with this one's.
    void HandEarlierReadingsTo(LabState *earlier, std::int64_t beganUtcMs);

    // Everything taken since the last call, as one stream message with the next sequence
    // number (nothing when nothing changed); also appends it to the replay ring and flushes the
    // session files, trying again what the disk refused before ("files" in the message when
    // that changed; the snapshot always has it). Call it before SnapshotJson too, so that the
    // snapshot (sequence LastSeq()) holds exactly what the messages up to LastSeq() hold.
    std::optional<QByteArray> TakeBatch(std::int64_t nowUtcMs); // the SSE data: JSON
    std::uint64_t LastSeq() const;
    QString ServerId() const;
    QByteArray SnapshotJson(std::int64_t nowUtcMs) const; // the SSE data: JSON
    // Messages after seq (their seq and JSON), when all are still held; nothing otherwise.
    std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>> Since(std::uint64_t seq) const;

    QByteArray BenchesJson() const;
    // The bench's session store between from and to (defaults: all of it), about `points`
    // points per input (2000 when not positive); nothing for a bench not known.
    std::optional<QByteArray> TrendJson(const QString &bench, std::optional<std::int64_t> from,
                                        std::optional<std::int64_t> to, int points) const;

    QString LabCsvPath() const; // empty without a session folder
    std::optional<QString> BenchCsvPath(const QString &bench) const;
    const IgnoredCounts &Ignored() const;
    // Lines for standard error said once (the 501st bench...), taken by the caller.
    QStringList TakeNotices();

    // The session's files written out now (TakeBatch does it too; for the end of the program).
    void Flush();

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace lab
