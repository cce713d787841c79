/*
 * Decides from the bytes received so far whether a request may go on, needs more bytes or is
 * refused with a status. Judge() keeps no state between calls, so it must be given everything
 * received of the request each time. The request line is judged once it is complete, the headers
 * only after the blank line has come.
 */
#include "meterlab/request_head.h"

#include <QList>

namespace lab
{

namespace
{

RequestHead refused(int status)
{
    return {RequestHead::Verdict::Refused, 0, status};
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Where the head's blank line ends (a bare LF is taken for CRLF, as lenient servers do), or -1.
qsizetype headEnd(const QByteArray &text, qsizetype from)
{
    // For "GET / HTTP/1.1\r\n\r\n" the search starts at the request line's LF, index 15, finds CR
    // and LF at 16 and 17, and returns 18.
    for (qsizetype i = text.indexOf('\n', from); i >= 0; i = text.indexOf('\n', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '\n')
            return i + 2;
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

QByteArray withoutCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

RequestHead RequestHead::Judge(const QByteArray &received)
{
    // Empty lines before a request line are allowed (and left for the parser to skip).
    qsizetype start = 0;
    while (start < received.size() && (received[start] == '\r' || received[start] == '\n'))
        ++start;
    if (start > MostBytes)
        return refused(400);

    const qsizetype lineEnd = received.indexOf('\n', start);
    const QByteArray requestLine =
        lineEnd < 0 ? QByteArray() : withoutCr(received.mid(start, lineEnd - start));
    if (lineEnd >= 0) {
        const QList<QByteArray> parts = requestLine.split(' ');
        if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() ||
            !parts[2].startsWith("HTTP/"))
            return refused(400);
        // The version is judged before the method: "POST / HTTP/2.0" gets 505, not 405.
        if (!parts[2].startsWith("HTTP/1."))
            return refused(505);
        // A body-carrying method is refused at once: its body is never read.
        if (parts[0] != "GET" && parts[0] != "HEAD")
            return refused(405);
    }

    const qsizetype end = lineEnd < 0 ? -1 : headEnd(received, lineEnd);
    // The bound is on the head alone: bytes that follow a head ended in time may go beyond it.
    if (end < 0 || end > MostBytes)
        return received.size() > MostBytes ? refused(431) : RequestHead{};

    const QList<QByteArray> lines = received.mid(lineEnd + 1, end - lineEnd - 1).split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = withoutCr(raw);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // The length is compared as text, so "00" or an empty value gets 413 too. Each header line
        // is tested, so a second, nonzero length is still found.
        if (name == "transfer-encoding" || (name == "content-length" && value != "0"))
            return refused(413);
    }
    return {Verdict::Whole, end, 0};
}

} // namespace lab
