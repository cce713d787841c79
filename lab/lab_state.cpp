/*
 * Takes MQTT messages into the lab's state and gathers what changed into numbered JSON batches.
 * Take checks a message, then sends a good reading through benchFor and takeReading, which add it
 * to the pending batch and to the session folder; a status or Tick only marks its bench as
 * changed. TakeBatch writes out what is pending, numbers it, keeps it in the replay ring and
 * starts an empty batch. The state is shared by all the methods with no lock, so calls must come
 * from one thread.
 */
#include "lab/lab_state.h"

#include "core/reading.h"
#include "lab/bench_registry.h"
#include "lab/bench_topic.h"
#include "lab/json_text.h"
#include "lab/lab_json.h"
#include "lab/refused_benches.h"
#include "lab/replay_ring.h"
#include "lab/session_folder.h"

#include <QDateTime>
#include <QFileInfo>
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
    // The mask keeps 48 bits, at most 12 hex digits, and the padding makes the id 12 characters
    // long even when the high bits are zero: 0xabc becomes 000000000abc.
    const quint64 bits = QRandomGenerator::system()->generate64() & 0xFFFF'FFFF'FFFFULL;
    return QString::number(bits, 16).rightJustified(12, QLatin1Char('0'));
}

// FILES: {"failing":false,"unsaved":0}: the session's files refused by the disk now, and the
// readings that will never be in them.
void appendFilesJson(QByteArray &json, const SessionFolder::WriteState &files)
{
    json.append(files.failing ? "{\"failing\":true,\"unsaved\":"
                              : "{\"failing\":false,\"unsaved\":");
    AppendJsonNumber(json, std::int64_t(files.unsaved));
    json.append('}');
}

// A reading dated further ahead of the lab's clock than a fast clock explains.
bool tooFarAhead(const BenchReading &reading, std::int64_t nowUtcMs)
{
    // The difference is taken only once the reading is known to be later than now, so a date far
    // in the past cannot overflow it. With a limit of 120000 ms, a reading exactly that far ahead
    // is still taken and one at 120001 is not.
    return reading.utcMilliseconds > nowUtcMs &&
           reading.utcMilliseconds - nowUtcMs > MaxAheadMilliseconds;
}

} // namespace

struct LabState::Impl {
    QByteArray prefix;
    QString serverId = newServerId();
    BenchRegistry registry;
    RefusedBenches refused;
    IgnoredCounts ignored;
    // Set with each change to ignored and cleared by TakeBatch, which puts the counts in a message
    // only when it is set.
    bool countsChanged = false;
    // What the next batch holds: its READING objects, comma separated, and the benches that are
    // new or whose status or inputs changed, each once.
    QByteArray readings;
    // Not owned: the registry holds the benches, and they must stay at their addresses until
    // TakeBatch has written and cleared this list.
    std::vector<const Bench *> changed;
    // The number of the last batch written, 0 before the first.
    std::uint64_t seq = 0;
    ReplayRing ring{ReplayMessages};
    // Null when no folder was asked for or it could not be used, so the methods test it before
    // writing.
    std::unique_ptr<SessionFolder> folder;
    SessionFolder::WriteState files; // as the pages were last told
    QString loadError;
    QStringList notices;
    // Not owned. It must live as long as Take, TakeBatch, TakeNotices or Flush may be called here,
    // since they pass on to it.
    LabState *earlier = nullptr;
    std::int64_t began = 0;
    bool earlierSaid = false;

    void markChanged(const Bench *bench)
    {
        if (std::find(changed.begin(), changed.end(), bench) == changed.end())
            changed.push_back(bench);
    }
    // Changes the counter and the flag together: an increment made straight on ignored would not
    // reach the stream until another count changed.
    void count(std::uint64_t IgnoredCounts::*counter)
    {
        ++(ignored.*counter);
        countsChanged = true;
    }
    Bench *benchFor(const QByteArray &name);
    void restore(const QString &dir, std::int64_t nowUtcMs);
    Outcome takeReading(Bench &bench, int input, const BenchReading &reading, LabTime now);
};

Bench *LabState::Impl::benchFor(const QByteArray &name)
{
    bool added = false;
    Bench *bench = registry.FindOrAdd(name, added);
    if (!bench) {
        if (refused.Refuse(name)) {
            // Read before the count below is updated: from then on a count above zero keeps the
            // notice from being repeated for later names.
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
    // The folder learns the bench's index and name here, before takeReading hands it a reading
    // under that index.
    if (added) {
        markChanged(bench);
        if (folder)
            folder->AddBench(bench->Index(), bench->Name());
    }
    return bench;
}

LabState::Outcome LabState::Impl::takeReading(Bench &bench, int input, const BenchReading &reading,
                                              LabTime now)
{
    // Comes before bench.Take, which changes the bench, so that a refused reading reaches neither
    // the bench, the batch nor the files.
    if (tooFarAhead(reading, now.utcMs)) {
        count(&IgnoredCounts::ahead);
        return Outcome::Ahead;
    }
    // Asked before bench.Take, since afterwards the input may already be known and the bench would
    // not be streamed with its new list of inputs.
    const bool newInput = !bench.HasInput(input);
    const TakenReading taken = bench.Take(input, reading, now.steadyMs);
    if (taken.order == ReadingOrder::Repeat) {
        count(&IgnoredCounts::duplicates);
        return Outcome::Duplicate;
    }
    if (taken.order == ReadingOrder::OutOfOrder)
        count(&IgnoredCounts::outOfOrder);
    // Out of order too: it is what the board reads now, for the tile.
    if (!readings.isEmpty())
        readings.append(',');
    AppendReadingJson(readings, bench, input, reading, taken);
    // The record marks a bench without numbered inputs in its own way, so SingleInput becomes
    // core::NoInput here; restore turns an empty input back into SingleInput.
    if (folder)
        folder->AddReading(bench.Index(), bench.CsvName(),
                           core::RecordEntry{reading.utcMilliseconds, reading.utcOffsetMinutes,
                                             input == SingleInput ? core::NoInput : input,
                                             reading.reading, reading.volts});
    // UpdateStatus stands first so that it runs for every reading kept; after newInput, the ||
    // would skip it whenever the input is new.
    if (bench.UpdateStatus(now.steadyMs) || newInput)
        markChanged(&bench);
    return taken.order == ReadingOrder::Latest ? Outcome::Reading : Outcome::OutOfOrder;
}

// The session the folder holds: its benches with their indexes, and their readings as if just
// taken in the order they came (none of them recent), none of them streamed again. The same
// rules as for a reading that comes now: one dated too far ahead is left out.
void LabState::Impl::restore(const QString &dir, std::int64_t nowUtcMs)
{
    folder = std::make_unique<SessionFolder>(dir);
    // A folder that fails is dropped and the lab goes on in memory only, with the reason kept for
    // LoadError.
    if (!folder->Error().isEmpty()) {
        loadError = folder->Error();
        folder.reset();
        return;
    }
    for (const SessionFolder::SavedBench &saved : folder->SavedBenches()) {
        Bench *bench =
            ValidBenchName(saved.name) ? registry.Restore(saved.index, saved.name) : nullptr;
        // A saved name that is not valid, or a bench the registry does not give back, is passed
        // over with all its readings; the others are still restored.
        if (!bench)
            continue;
        folder->ReadRecord(bench->Index(), [bench, nowUtcMs](const core::RecordedReading &r) {
            const auto input = r.input.empty() ? std::optional<int>(SingleInput)
                                               : InputOfLevel(QByteArrayView(r.input));
            // Volts are worked out again from the two bytes of the raw reading (512 gives 2 and 0)
            // and must equal the saved ones exactly, so a line whose two values disagree is left
            // out below.
            const float volts =
                core::ReadingToVolts(std::uint8_t(r.reading >> 8), std::uint8_t(r.reading & 0xFF));
            const BenchReading reading{r.moment.utcMilliseconds, r.moment.utcOffsetMinutes,
                                       r.reading, volts};
            // Goes straight to the bench and not through takeReading, which would stream the
            // reading, count it and write it back to the folder it is being read from.
            if (input && r.volts == double(volts) && !tooFarAhead(reading, nowUtcMs))
                bench->Take(*input, reading, std::nullopt);
        });
    }
}

LabState::LabState(QByteArray prefix, QString sessionDir, std::optional<std::int64_t> nowUtcMs)
    : d_(std::make_unique<Impl>())
{
    d_->prefix = std::move(prefix);
    if (!sessionDir.isEmpty())
        d_->restore(sessionDir, nowUtcMs.value_or(QDateTime::currentMSecsSinceEpoch()));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
LabState::~LabState() = default;

QString LabState::LoadError() const
{
    return d_->loadError;
}

// Each check returns as soon as it fails, so later steps can rely on the earlier ones. Messages
// for other topics, cleared statuses, statuses without a bench and retained readings are turned
// away without being counted.
LabState::Outcome LabState::Take(const QByteArray &topic, const QByteArray &payload,
                                 std::size_t payloadSize, LabTime now, Delivery delivery)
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
    // Uses the larger size because a cut payload is shorter than the message was. It comes before
    // any parsing: 1024 bytes pass, 1025 do not.
    if (std::max(payloadSize, std::size_t(payload.size())) > MaxPayloadBytes) {
        d_->count(&IgnoredCounts::oversized);
        return Outcome::Oversized;
    }
    if (t.kind == BenchTopic::Kind::Status) {
        // Both sizes must be zero: an empty payload with a larger payloadSize was cut, and goes on
        // to be refused as a bad payload.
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
        // The bench goes into the next batch only when its status really changed, not for each
        // status message.
        if (bench->UpdateStatus(now.steadyMs))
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
    // Judged by the reading's own time and before benchFor, so that a bench with only older
    // readings is not made here and takes none of this session's places. A reading dated exactly
    // at began stays here.
    if (d_->earlier && reading->utcMilliseconds < d_->began) {
        if (!std::exchange(d_->earlierSaid, true))
            d_->notices << QStringLiteral("readings dated before this session began go to the "
                                          "earlier one, %1")
                               .arg(QFileInfo(d_->earlier->LabCsvPath()).path());
        // The earlier state gets the whole message and checks it again by its own rules. Delivery
        // can be left at Live, as retained readings have returned above.
        return d_->earlier->Take(topic, payload, payloadSize, now);
    }
    Bench *bench = d_->benchFor(t.bench);
    if (!bench)
        return Outcome::IgnoredBench;
    return d_->takeReading(*bench, t.input, *reading, now);
}

void LabState::HandEarlierReadingsTo(LabState *earlier, std::int64_t beganUtcMs)
{
    d_->earlier = earlier;
    d_->began = beganUtcMs;
}

// A status can change through the passing of time alone, with no message to notice it. The change
// is only marked here and goes out with the next TakeBatch.
void LabState::Tick(LabTime now)
{
    for (const auto &bench : d_->registry.Benches())
        if (bench->UpdateStatus(now.steadyMs))
            d_->markChanged(bench.get());
}

std::optional<QByteArray> LabState::TakeBatch(std::int64_t nowUtcMs)
{
    Impl &d = *d_;
    // The returned batch is dropped, but the call empties the earlier state's pending readings,
    // which would otherwise keep growing.
    if (d.earlier) // its readings written out; nobody streams them
        d.earlier->TakeBatch(nowUtcMs);
    // Every batch's moment, readings or not, so that a write the disk refused is tried again.
    Flush();
    // Read after Flush, so that the message tells how this write went. Without a folder the last
    // told state is compared with itself and never counts as a change.
    const SessionFolder::WriteState files = d.folder ? d.folder->State() : d.files;
    const bool filesChanged = files != d.files;
    if (d.readings.isEmpty() && d.changed.empty() && !d.countsChanged && !filesChanged)
        return std::nullopt;
    // Raised only once there is something to send, so that idle calls leave no gaps in the
    // numbers.
    ++d.seq;
    QByteArray json;
    // An estimate to spare reallocations, not a limit: ten changed benches reserve 2760 bytes
    // besides the readings.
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
    // Remembering the state as it is written makes each change go out once, and gives SnapshotJson
    // what the stream has already told.
    if (filesChanged) {
        json.append(",\"files\":");
        appendFilesJson(json, files);
        d.files = files;
    }
    json.append('}');
    d.readings.clear();
    d.changed.clear();
    d.countsChanged = false;
    // The ring holds the same bytes under the same number as the caller gets, so a resuming client
    // sees what it would have seen live.
    d.ring.Append(d.seq, json);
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

// Benches are written as they are now, but seq is the last batch's. A reading taken since that
// batch would be in the snapshot and then come again with the next message, hence TakeBatch first.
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
    json.append(",\"files\":");
    // The state last told and not the folder's current one, to agree with seq; a newer change
    // comes with the next batch.
    appendFilesJson(json, d_->files);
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
    // A missing bound becomes the lowest or highest 64-bit value, so the whole store falls inside.
    // The lab:: is needed because the plain name finds this method first.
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
    // An unknown bench and a lab without a folder give the caller the same empty answer.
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
    // Emptied as it is read, so each notice is handed over once: this state's own first, then the
    // folder's, then the earlier state's.
    QStringList notices = std::exchange(d_->notices, {});
    if (d_->folder)
        notices << d_->folder->TakeNotices();
    if (d_->earlier)
        notices << d_->earlier->TakeNotices();
    return notices;
}

void LabState::Flush()
{
    if (d_->folder)
        d_->folder->Flush();
    if (d_->earlier)
        d_->earlier->Flush();
}

} // namespace lab
