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
    case 500:
        return "Internal Server Error";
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
    extra.insert(extra.begin(), {{"Content-Type", contentType},
                                 {"Content-Length", QByteArray::number(body.size())}});
    QByteArray reply = ReplyHead(status, extra);
    if (!head)
        reply += body;
    return reply;
}

QByteArray Chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace lab
