// The judge of a request's head, before the HTTP server's parser sees it: what a client may send
// is one bounded head of a GET or HEAD; everything else is answered on its first bytes.
#include "meterlab/request_head.h"

#include <gtest/gtest.h>

namespace
{

using lab::RequestHead;
using Verdict = RequestHead::Verdict;

struct Case {
    const char *name;
    QByteArray received;
    Verdict verdict;
    int status = 0;
};

const QByteArray Get = "GET /api/benches HTTP/1.1\r\nHost: lab\r\n";

TEST(RequestHead, JudgesTheHeadBeforeAnyBody)
{
    const QByteArray longLine = "X-Long: " + QByteArray(RequestHead::MostBytes, 'a');
    const Case cases[] = {
        {"nothing yet", "", Verdict::NeedMore},
        {"request line under way", "GET /ap", Verdict::NeedMore},
        {"head under way", Get, Verdict::NeedMore},
        {"browser GET", Get + "Accept: */*\r\n\r\n", Verdict::Whole},
        {"bare line feeds", "GET / HTTP/1.1\nHost: lab\n\n", Verdict::Whole},
        {"HEAD", "HEAD /lab.csv HTTP/1.1\r\n\r\n", Verdict::Whole},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", Verdict::Whole},
        {"empty body said", Get + "Content-Length: 0\r\n\r\n", Verdict::Whole},
        {"empty lines before", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", Verdict::Whole},
        {"POST, its body never waited for", "POST / HTTP/1.1\r\nContent-Length: 10000000000\r\n",
         Verdict::Refused, 405},
        {"POST on its request line alone", "POST / HTTP/1.1\r\n", Verdict::Refused, 405},
        {"PUT", "PUT /x HTTP/1.1\r\n\r\n", Verdict::Refused, 405},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\n\r\n", Verdict::Refused, 405},
        {"method in lower case", "get / HTTP/1.1\r\n\r\n", Verdict::Refused, 405},
        {"GET with a length", Get + "Content-Length: 5\r\n\r\nhello", Verdict::Refused, 413},
        {"GET chunked", Get + "transfer-encoding: chunked\r\n\r\n", Verdict::Refused, 413},
        {"line that never ends", Get + longLine, Verdict::Refused, 431},
        {"head that never ends", Get + ("X-A: " + QByteArray(2000, 'a') + "\r\n").repeated(9),
         Verdict::Refused, 431},
        {"whole head over the bound", Get + longLine + "\r\n\r\n", Verdict::Refused, 431},
        {"request line over the bound", "GET /" + QByteArray(RequestHead::MostBytes, 'a'),
         Verdict::Refused, 431},
        {"no version", "GET /\r\n\r\n", Verdict::Refused, 400},
        {"spaces in the target", "GET /a b HTTP/1.1\r\n\r\n", Verdict::Refused, 400},
        {"TLS hello on the plain port", QByteArray::fromHex("160301020001000001fc03030a"),
         Verdict::Refused, 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", Verdict::Refused, 505},
        {"endless empty lines", QByteArray("\r\n").repeated(RequestHead::MostBytes),
         Verdict::Refused, 400},
    };
    for (const Case &c : cases) {
        const RequestHead head = RequestHead::Judge(c.received);
        EXPECT_EQ(head.verdict, c.verdict) << c.name;
        EXPECT_EQ(head.status, c.status) << c.name;
    }
}

TEST(RequestHead, AWholeHeadEndsAtItsBlankLineWhateverFollows)
{
    const QByteArray first = Get + "\r\n";
    const QByteArray second = "GET /index.html HTTP/1.1\r\n\r\n";
    const RequestHead head = RequestHead::Judge(first + second + "GET /par");
    ASSERT_EQ(head.verdict, Verdict::Whole);
    EXPECT_EQ(head.length, first.size());
    EXPECT_EQ(RequestHead::Judge(second + "GET /par").length, second.size());
    // Empty lines before a request go with it.
    EXPECT_EQ(RequestHead::Judge("\r\n" + second).length, second.size() + 2);
}

} // namespace
