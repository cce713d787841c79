/*
 * Converts Qt's offset from seconds to minutes for the given moment.
 */
#include "trend/local_time.h"

#include <QDateTime>

namespace trend
{

int LocalUtcOffsetMinutes(std::int64_t utcMilliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::LocalTime).offsetFromUtc() / 60;
}

} // namespace trend
