#pragma once

#include "core/record_line.h"

#include <QByteArray>

namespace platform::mqtt
{

// prefix/A0..prefix/A3 by input, prefix/reading where the input is not known.
QByteArray ReadingTopic(const QByteArray &prefix, int input);
// prefix/status: retained "online" while connected, "offline" otherwise.
QByteArray StatusTopic(const QByteArray &prefix);
inline constexpr char OnlineStatus[] = "online";
inline constexpr char OfflineStatus[] = "offline";

// The reading's JSON line exactly as a jsonl record holds it, without the line feed.
QByteArray ReadingPayload(const core::RecordEntry &reading);

} // namespace platform::mqtt
