#pragma once

#include <QtGlobal>

#include <cstdint>
#include <limits>

namespace platform
{

// The moment of a reading and the local UTC offset at it, cheap enough for every reading.
// Asking the system for the local time costs some 17 us here (it consults the time zone every
// time), several times the rest of a record line; the offset changes only at the zone's
// transitions, so it is asked again at the next one, and once a minute in case the system's
// zone itself was changed.
class RecordClock
{
  public:
    struct Now {
        std::int64_t utcMilliseconds;
        int utcOffsetMinutes;
    };

    Now Read();
    // The same for a given moment (milliseconds since 1970 UTC); moments are expected to come
    // in order, as the clock gives them.
    Now At(qint64 utcMilliseconds);

  private:
    qint64 checkedAt_ = std::numeric_limits<qint64>::max();
    qint64 validUntil_ = std::numeric_limits<qint64>::min();
    int offsetMinutes_ = 0;
};

} // namespace platform
