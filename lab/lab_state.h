#pragma once

// The lab library (meter_lab): what meterlab knows of the lab, apart from any socket. It takes
// the benches' MQTT messages as untrusted input (topic and payload checked, duplicates and
// floods counted, never stored), keeps each bench's status, inputs, last readings, sparkline
// and session store, writes the stream's messages with their sequence numbers and holds the
// latest for a client that resumes, and keeps the session's readings in its folder on disk
// (read back when meterlab starts again the same day). It uses core/ (record times, volts and
// lines), trend/'s store and decimation, and Qt Core only; meterlab uses it.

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

struct IgnoredCounts {
    std::uint64_t badTopics = 0, badPayloads = 0, oversized = 0, duplicates = 0, ignoredBenches = 0;
    bool operator==(const IgnoredCounts &) const = default;
};

// The lab's whole state; lives on meterlab's main thread. Qt Core only, no I/O but its
// session folder. Times are passed in (UTC milliseconds), so that status and staleness are
// decided the same way in tests as in the program.
class LabState
{
  public:
    // prefix like "lab" (no trailing slash); sessionDir: the session folder (created; read back
    // when it holds a session), empty = keep nothing on disk (tests).
    LabState(QByteArray prefix, QString sessionDir);
    ~LabState(); // flushes the session's files
    LabState(const LabState &) = delete;
    LabState &operator=(const LabState &) = delete;

    QString LoadError() const; // why the session folder could not be used, or empty

    enum class Outcome {
        Reading,
        Status,
        StatusWithoutBench, // a status of a bench that sent no reading yet: no bench is made
        Cleared,            // an empty status: a retained one taken back
        RetainedReading,    // kept by the broker: the benches never retain one
        Duplicate,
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
                 std::int64_t nowUtcMs, Delivery delivery = Delivery::Live);
    void Tick(std::int64_t nowUtcMs); // status "stale" re-evaluated; call every 250 ms

    // Everything taken since the last call, as one stream message with the next sequence
    // number (nothing when nothing changed); also appends it to the replay ring and flushes the
    // session files. Call it before SnapshotJson too, so that the snapshot (sequence LastSeq())
    // holds exactly what the messages up to LastSeq() hold.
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
