#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

namespace lab
{

using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// The status line and header block of an HTTP/1.1 reply, up to and with the blank line. Every
// reply says no-cache (the page and its data change under the browser) and nosniff.
QByteArray ReplyHead(int status, const HeaderList &headers);

// A whole reply with a Content-Length body; for HEAD the same head without the body.
QByteArray WholeReply(int status, const QByteArray &contentType, const QByteArray &body, bool head,
                      HeaderList extra = {});

// The answer to a request refused before it reached the server, which then closes: status with
// a short text (a default one for the status when empty), Retry-After when given.
QByteArray RefusalReply(int status, QByteArray text = {}, const QByteArray &retryAfter = {});

// One piece of a chunked body, and the empty piece that ends it.
QByteArray Chunk(const QByteArray &data);
inline constexpr char LastChunk[] = "0\r\n\r\n";

} // namespace lab
