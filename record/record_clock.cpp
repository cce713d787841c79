/*
 * Pairs a time in milliseconds since the epoch with the local UTC offset in minutes, caching the
 * offset between calls.
 */
#include "record/record_clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace platform
{

namespace
{
constexpr qint64 RecheckMs = 60'000;
} // namespace

RecordClock::Now RecordClock::Read()
{
    return At(QDateTime::currentMSecsSinceEpoch());
}

RecordClock::Now RecordClock::At(qint64 now)
{
    // A clock set back lands before the last look: look again.
    if (now >= validUntil_ || now < checkedAt_) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime);
        offsetMinutes_ = local.offsetFromUtc() / 60;
        validUntil_ = now + RecheckMs;
        const QTimeZone::OffsetData next = QTimeZone::systemTimeZone().nextTransition(local);
        // A clock change 20 s ahead cuts the minute's validity to 20 s, so the first call at or
        // after the change looks up the new offset.
        if (next.atUtc.isValid())
            validUntil_ = std::min(validUntil_, next.atUtc.toMSecsSinceEpoch());
        checkedAt_ = now;
    }
    return {now, offsetMinutes_};
}

} // namespace platform
