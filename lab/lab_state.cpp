#include "lab/lab_state.h"

#include "core/reading.h"
#include "lab/bench_registry.h"
#include "lab/bench_topic.h"
#include "lab/json_text.h"
#include "lab/lab_json.h"
#include "lab/refused_benches.h"
#include "lab/replay_ring.h"
#include "lab/session_folder.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>
#include <utility>

namespace lab
{

namespace
{

constexpr int DefaultTrendPoints = 2000;

// A random id of this process, so that a client's last message id from an earlier meterlab is
// never taken for one of this one's.
QString newServerId()
{
    const quint64 bits = QRandomGenerator::system()->generate64() & 0xFFFF'FFFF'FFFFULL;
    return QString::number(bits, 16).rightJustified(12, QLatin1Char('0'));
}

} // namespace

struct LabState::Impl {
    QByteArray prefix;
    QString serverId = newServerId();
    BenchRegistry registry;
    RefusedBenches refused;
    IgnoredCounts ignored;
    bool countsChanged = false;
    // What the next batch holds: its READING objects, comma separated, and the benches that are
    // new or whose status or inputs changed, each once.
    QByteArray readings;
    std::vector<const Bench *> changed;
    std::uint64_t seq = 0;
    ReplayRing ring{ReplayMessages};
    std::unique_ptr<SessionFolder> folder;
    QString loadError;
    QStringList notices;

    void markChanged(const Bench *bench)
    {
        if (std::find(changed.begin(), changed.end(), bench) == changed.end())
            changed.push_back(bench);
    }
    void count(std::uint64_t IgnoredCounts::*counter)
    {
        ++(ignored.*counter);
        countsChanged = true;
    }
    Bench *benchFor(const QByteArray &name);
    void restore(const QString &dir);
    Outcome takeReading(Bench &bench, int input, const BenchReading &reading, std::int64_t now);
};

Bench *LabState::Impl::benchFor(const QByteArray &name)
{
    bool added = false;
    Bench *bench = registry.FindOrAdd(name, added);
    if (!bench) {
        if (refused.Refuse(name)) {
            if (ignored.ignoredBenches == 0)
                notices << QStringLiteral("more than %1 benches: ignoring \"%2\" and every later "
                                          "new bench")
                               .arg(MaxBenches)
                               .arg(QString::fromUtf8(name));
            ignored.ignoredBenches = refused.Count();
            countsChanged = true;
        }
        return nullptr;
    }
    if (added) {
        markChanged(bench);
        if (folder)
            folder->AddBench(bench->Index(), bench->Name());
    }
    return bench;
}

LabState::Outcome LabState::Impl::takeReading(Bench &bench, int input, const BenchReading &reading,
                                              std::int64_t now)
{
    const bool newInput = !bench.HasInput(input);
    if (!bench.Take(input, reading, now)) {
        count(&IgnoredCounts::duplicates);
        return Outcome::Duplicate;
    }
    if (!readings.isEmpty())
        readings.append(',');
    AppendReadingJson(readings, bench, input, reading);
    if (folder)
        folder->AddReading(bench.Index(), bench.CsvName(),
                           core::RecordEntry{reading.utcMilliseconds, reading.utcOffsetMinutes,
                                             input == SingleInput ? core::NoInput : input,
                                             reading.reading, reading.volts});
    if (bench.UpdateStatus(now) || newInput)
        markChanged(&bench);
    return Outcome::Reading;
}

// The session the folder holds: its benches with their indexes, and their readings as if just
// taken (at their own times, so that they do not count as recent), none of them streamed again.
void LabState::Impl::restore(const QString &dir)
{
    folder = std::make_unique<SessionFolder>(dir);
    if (!folder->Error().isEmpty()) {
        loadError = folder->Error();
        folder.reset();
        return;
    }
    for (const SessionFolder::SavedBench &saved : folder->SavedBenches()) {
        Bench *bench =
            ValidBenchName(saved.name) ? registry.Restore(saved.index, saved.name) : nullptr;
        if (!bench)
            continue;
        folder->ReadRecord(bench->Index(), [bench](const core::RecordedReading &r) {
            const auto input = r.input.empty() ? std::optional<int>(SingleInput)
                                               : InputOfLevel(QByteArrayView(r.input));
            const float volts =
                core::ReadingToVolts(std::uint8_t(r.reading >> 8), std::uint8_t(r.reading & 0xFF));
            if (input && r.volts == double(volts))
                bench->Take(*input,
                            BenchReading{r.moment.utcMilliseconds, r.moment.utcOffsetMinutes,
                                         r.reading, volts},
                            r.moment.utcMilliseconds);
        });
    }
}

LabState::LabState(QByteArray prefix, QString sessionDir) : d_(std::make_unique<Impl>())
{
    d_->prefix = std::move(prefix);
    if (!sessionDir.isEmpty())
        d_->restore(sessionDir);
}

LabState::~LabState() = default;

QString LabState::LoadError() const
{
    return d_->loadError;
}

LabState::Outcome LabState::Take(const QByteArray &topic, const QByteArray &payload,
                                 std::size_t payloadSize, std::int64_t nowUtcMs, Delivery delivery)
{
    const BenchTopic t = ParseBenchTopic(d_->prefix, topic);
    switch (t.kind) {
    case BenchTopic::Kind::NotOurs:
        return Outcome::NotOurs;
    case BenchTopic::Kind::Bad:
        d_->count(&IgnoredCounts::badTopics);
        return Outcome::BadTopic;
    case BenchTopic::Kind::Reading:
    case BenchTopic::Kind::Status:
        break;
    }
    if (std::max(payloadSize, std::size_t(payload.size())) > MaxPayloadBytes) {
        d_->count(&IgnoredCounts::oversized);
        return Outcome::Oversized;
    }
    if (t.kind == BenchTopic::Kind::Status) {
        if (payloadSize == 0 && payload.isEmpty())
            return Outcome::Cleared;
        const auto online = ParseStatusPayload(payload);
        if (!online) {
            d_->count(&IgnoredCounts::badPayloads);
            return Outcome::BadPayload;
        }
        // Statuses cost nobody a place: anyone can leave hundreds retained in the broker.
        Bench *bench = d_->registry.Find(t.bench);
        if (!bench)
            return Outcome::StatusWithoutBench;
        // A retained "online" is the broker's memory, maybe of an earlier lesson; a retained
        // "offline" is still the bench's last word.
        if (*online && delivery == Delivery::Retained)
            return Outcome::Status;
        bench->Say(*online);
        if (bench->UpdateStatus(nowUtcMs))
            d_->markChanged(bench);
        return Outcome::Status;
    }
    // A bench's readings are never retained: one the broker kept was taken when it came, or
    // is left there to fill the lab.
    if (delivery == Delivery::Retained)
        return Outcome::RetainedReading;
    const auto reading = ParseReadingPayload(payload, t.input);
    if (!reading) {
        d_->count(&IgnoredCounts::badPayloads);
        return Outcome::BadPayload;
    }
    Bench *bench = d_->benchFor(t.bench);
    if (!bench)
        return Outcome::IgnoredBench;
    return d_->takeReading(*bench, t.input, *reading, nowUtcMs);
}

void LabState::Tick(std::int64_t nowUtcMs)
{
    for (const auto &bench : d_->registry.Benches())
        if (bench->UpdateStatus(nowUtcMs))
            d_->markChanged(bench.get());
}

std::optional<QByteArray> LabState::TakeBatch(std::int64_t nowUtcMs)
{
    Impl &d = *d_;
    if (d.readings.isEmpty() && d.changed.empty() && !d.countsChanged)
        return std::nullopt;
    ++d.seq;
    QByteArray json;
    json.reserve(d.readings.size() + qsizetype(d.changed.size()) * 256 + 200);
    json.append("{\"seq\":");
    AppendJsonNumber(json, std::int64_t(d.seq));
    json.append(",\"now\":");
    AppendJsonNumber(json, nowUtcMs);
    json.append(",\"readings\":[").append(d.readings).append("],\"benches\":[");
    for (std::size_t i = 0; i < d.changed.size(); ++i) {
        if (i > 0)
            json.append(',');
        AppendBenchJson(json, *d.changed[i], false);
    }
    json.append(']');
    if (d.countsChanged) {
        json.append(",\"ignored\":");
        AppendCountsJson(json, d.ignored);
    }
    json.append('}');
    d.readings.clear();
    d.changed.clear();
    d.countsChanged = false;
    d.ring.Append(d.seq, json);
    Flush();
    return json;
}

std::uint64_t LabState::LastSeq() const
{
    return d_->seq;
}

QString LabState::ServerId() const
{
    return d_->serverId;
}

QByteArray LabState::SnapshotJson(std::int64_t nowUtcMs) const
{
    const auto &benches = d_->registry.Benches();
    QByteArray json;
    json.reserve(200 + qsizetype(benches.size()) * 8192);
    json.append("{\"server\":");
    AppendJsonString(json, d_->serverId.toUtf8());
    json.append(",\"seq\":");
    AppendJsonNumber(json, std::int64_t(d_->seq));
    json.append(",\"now\":");
    AppendJsonNumber(json, nowUtcMs);
    json.append(",\"benches\":[");
    for (std::size_t i = 0; i < benches.size(); ++i) {
        if (i > 0)
            json.append(',');
        AppendBenchJson(json, *benches[i], true);
    }
    json.append("],\"ignored\":");
    AppendCountsJson(json, d_->ignored);
    json.append('}');
    return json;
}

std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>>
LabState::Since(std::uint64_t seq) const
{
    return d_->ring.Since(seq);
}

QByteArray LabState::BenchesJson() const
{
    QByteArray json;
    json.append("{\"benches\":[");
    const auto &benches = d_->registry.Benches();
    for (std::size_t i = 0; i < benches.size(); ++i) {
        if (i > 0)
            json.append(',');
        AppendBenchJson(json, *benches[i], false);
    }
    json.append("],\"ignored\":");
    AppendCountsJson(json, d_->ignored);
    json.append('}');
    return json;
}

std::optional<QByteArray> LabState::TrendJson(const QString &bench,
                                              std::optional<std::int64_t> from,
                                              std::optional<std::int64_t> to, int points) const
{
    const Bench *b = d_->registry.Find(bench.toUtf8());
    if (!b)
        return std::nullopt;
    return lab::TrendJson(*b, from.value_or(std::numeric_limits<std::int64_t>::min()),
                          to.value_or(std::numeric_limits<std::int64_t>::max()),
                          points > 0 ? points : DefaultTrendPoints);
}

QString LabState::LabCsvPath() const
{
    return d_->folder ? d_->folder->LabCsvPath() : QString();
}

std::optional<QString> LabState::BenchCsvPath(const QString &bench) const
{
    const Bench *b = d_->registry.Find(bench.toUtf8());
    if (!b || !d_->folder)
        return std::nullopt;
    return d_->folder->BenchCsvPath(b->Index());
}

const IgnoredCounts &LabState::Ignored() const
{
    return d_->ignored;
}

QStringList LabState::TakeNotices()
{
    QStringList notices = std::exchange(d_->notices, {});
    if (d_->folder)
        notices << d_->folder->TakeNotices();
    return notices;
}

void LabState::Flush()
{
    if (d_->folder)
        d_->folder->Flush();
}

} // namespace lab
