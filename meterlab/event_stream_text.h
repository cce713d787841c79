#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace lab
{

// One Server-Sent Event: "event: NAME", "id: SERVER.SEQ", "data: DATA" and the blank line that
// ends it. data is one line of JSON.
QByteArray EventText(const char *name, const QString &server, std::uint64_t seq,
                     const QByteArray &data);

// The sequence to resume after, from a client's last event id ("SERVER.SEQ"): only when the
// id names this server; nothing for another server's id (a restarted meterlab) or garbage.
std::optional<std::uint64_t> ResumeAfter(const QByteArray &lastEventId, const QString &server);

} // namespace lab
