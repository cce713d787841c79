#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace lab
{

// One Server-Sent Event: "event: NAME", "id: SERVER.SEQ", "data: DATA" and the blank line that
// ends it. data is one line of JSON.
QByteArray EventText(const char *name, const QString &server, std::uint64_t seq,
                     const QByteArray &data);

// A ping: an event of its own (a comment would never reach the page's script) that tells the
// page how often pings come, so that it can judge a stream silent for longer as lost.
QByteArray PingText(std::chrono::milliseconds every);

// The sequence to resume after, from a client's last event id ("SERVER.SEQ"): only when the
// id names this server; nothing for another server's id (a restarted meterlab) or garbage.
std::optional<std::uint64_t> ResumeAfter(const QByteArray &lastEventId, const QString &server);

} // namespace lab
