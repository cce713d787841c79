/*
 * Builds replies as byte arrays and leaves the writing to the caller. RefusalReply fills in a text
 * and headers and goes through WholeReply, which puts the body's type and length in front and goes
 * through ReplyHead, so the headers common to all replies are set in one place.
 */
#include "meterlab/http_reply.h"

namespace lab
{

namespace
{

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

} // namespace

QByteArray ReplyHead(int status, const HeaderList &headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                      "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

QByteArray WholeReply(int status, const QByteArray &contentType, const QByteArray &body, bool head,
                      HeaderList extra)
{
    // The length is that of the full body even for HEAD, where the body itself is left out, so
    // both methods announce the same size.
    extra.insert(extra.begin(), {{"Content-Type", contentType},
                                 {"Content-Length", QByteArray::number(body.size())}});
    QByteArray reply = ReplyHead(status, extra);
    if (!head)
        reply += body;
    return reply;
}

QByteArray RefusalReply(int status, QByteArray text, const QByteArray &retryAfter)
{
    // A caller's own text wins; the defaults are only for a refusal known by its status alone.
    if (text.isEmpty()) {
        switch (status) {
        case 400:
            text = "not an HTTP/1 request\n";
            break;
        case 405:
            text = "only GET and HEAD\n";
            break;
        case 408:
            text = "no whole request in time\n";
            break;
        case 413:
            text = "this server takes no request bodies\n";
            break;
        case 431:
            text = "request head too long\n";
            break;
        case 505:
            text = "only HTTP/1\n";
            break;
        default:
            text = "refused\n";
        }
    }
    HeaderList extra;
    // HTTP requires a 405 to name the methods that are allowed.
    if (status == 405)
        extra.emplace_back("Allow", "GET, HEAD");
    if (!retryAfter.isEmpty())
        extra.emplace_back("Retry-After", retryAfter);
    extra.emplace_back("Connection", "close");
    return WholeReply(status, "text/plain; charset=utf-8", text, false, std::move(extra));
}

QByteArray Chunk(const QByteArray &data)
{
    // The size line is hexadecimal: the 13 bytes of "retry: 1000\n\n" go out after "d". Empty data
    // would give "0", the piece that ends the whole body, so a stream that goes on must not pass
    // it.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace lab
