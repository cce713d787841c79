#pragma once

#include <QByteArray>

namespace lab
{

// What the start of a connection's next request says, judged on its head alone, before the
// HTTP server's parser sees a byte of it. The lab's server is read-only: a request that would
// bring a body is answered before its body is read, and a head that does not end within a bound
// is answered at the bound, so what a client sends never costs more than one head.
struct RequestHead {
    static constexpr qsizetype MostBytes = 16 * 1024;

    enum class Verdict {
        NeedMore, // no end of the head yet, within the bound
        Whole,    // a GET or HEAD without a body: its head is the first `length` bytes
        Refused,  // answer `status` and close
    };
    Verdict verdict = Verdict::NeedMore;
    // Whole: the bytes of the head with its blank line (and any empty lines before it).
    qsizetype length = 0;
    // Refused: 400 (no request line), 405 (a method other than GET and HEAD), 413 (a GET or
    // HEAD that says it has a body), 431 (a head longer than MostBytes), 505 (not HTTP/1).
    int status = 0;

    // The verdict on the bytes received so far of the next request.
    static RequestHead Judge(const QByteArray &received);
};

} // namespace lab
