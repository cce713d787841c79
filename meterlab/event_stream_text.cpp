/*
 * Formats the stream's events and reads back the id that EventText puts in them, so the two must
 * keep the same SERVER.SEQ form.
 */
#include "meterlab/event_stream_text.h"

namespace lab
{

QByteArray EventText(const char *name, const QString &server, std::uint64_t seq,
                     const QByteArray &data)
{
    return QByteArray("event: ") + name + "\nid: " + server.toLatin1() + '.' +
           QByteArray::number(quint64(seq)) + "\ndata: " + data + "\n\n";
}

QByteArray PingText(std::chrono::milliseconds every)
{
    return "event: ping\ndata: {\"every\":" + QByteArray::number(qint64(every.count())) + "}\n\n";
}

std::optional<std::uint64_t> ResumeAfter(const QByteArray &lastEventId, const QString &server)
{
    const qsizetype dot = lastEventId.lastIndexOf('.');
    if (dot <= 0 || lastEventId.left(dot) != server.toLatin1())
        return std::nullopt;
    const QByteArray digits = lastEventId.mid(dot + 1);
    // Nineteen digits at most stay below 2^64, so the conversion cannot overflow; the loop below
    // turns away signs and spaces.
    if (digits.isEmpty() || digits.size() > 19)
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toULongLong();
}

} // namespace lab
