/*
 * Binds a UDP socket to the first free 127.53.0.N address and holds back DNS replies until a test
 * allows them. No thread serves it: Questions() and Answer() call receive(), which drains the
 * socket, counts each datagram and keeps it in heard_ while no answer is set. Once Answer() has
 * stored an address, reply() builds each response from the query's own bytes.
 */
#include "tests/support/stalled_name_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr int DnsPort = 53;
constexpr std::size_t HeaderSize = 12;
constexpr unsigned TypeA = 1;

// DNS numbers are big-endian: bytes 0x01 0x02 give 258. The caller must make sure that at + 1 lies
// inside the packet.
unsigned word(const QByteArray &packet, qsizetype at)
{
    return (unsigned(std::uint8_t(packet[at])) << 8) | std::uint8_t(packet[at + 1]);
}

void appendWord(QByteArray &packet, unsigned value)
{
    packet.append(char(value >> 8));
    packet.append(char(value & 0xff));
}

} // namespace

StalledNameServer::StalledNameServer()
{
    // Addresses of their own, so that a local resolver on 127.0.0.1:53 and tests running side
    // by side are in nobody's way.
    for (int n = 1; n < 250 && socket_ < 0; ++n) {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) {
            why_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(DnsPort);
        address.sin_addr.s_addr = htonl((127u << 24) | (53u << 16) | unsigned(n));
        if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            socket_ = s;
            address_ = QStringLiteral("127.53.0.%1").arg(n);
            return;
        }
        // Saved before close(), which may change errno.
        const int error = errno;
        ::close(s);
        // Only an address in use is worth another try; a missing right to the port would stop the
        // next address too.
        if (error != EADDRINUSE) {
            why_ = QStringLiteral("cannot listen on port 53: ") +
                   QString::fromLocal8Bit(std::strerror(error));
            return;
        }
    }
    if (why_.isEmpty())
        why_ = QStringLiteral("every address tried has a name server already");
}

StalledNameServer::~StalledNameServer()
{
    if (socket_ >= 0)
        ::close(socket_);
}

QByteArray StalledNameServer::ResolvConf() const
{
    return "nameserver " + address_.toLatin1() + "\noptions timeout:30 attempts:1\n";
}

int StalledNameServer::Questions()
{
    receive();
    return questions_;
}

void StalledNameServer::Answer(std::array<unsigned char, 4> ipv4)
{
    // Set before receive(), so that questions still waiting in the socket are answered there
    // instead of joining heard_.
    answer_ = ipv4;
    receive();
    for (const Question &question : heard_)
        reply(question);
    heard_.clear();
}

void StalledNameServer::receive()
{
    if (socket_ < 0)
        return;
    for (;;) {
        char buffer[1500];
        sockaddr_storage sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = ::recvfrom(socket_, buffer, sizeof buffer, 0,
                                        reinterpret_cast<sockaddr *>(&sender), &senderSize);
        // The socket is non-blocking, so an empty queue ends the loop here.
        if (size < 0)
            return;
        ++questions_;
        Question question{QByteArray(buffer, size), {}};
        const auto *bytes = reinterpret_cast<const unsigned char *>(&sender);
        question.sender.assign(bytes, bytes + senderSize);
        if (answer_)
            reply(question);
        else
            heard_.push_back(std::move(question));
    }
}

void StalledNameServer::reply(const Question &question)
{
    const QByteArray &query = question.packet;
    // The shortest question is an empty name's single zero byte plus two words, 5 bytes.
    if (query.size() < qsizetype(HeaderSize) + 5)
        return;
    // The question: its name up to the empty label, then its type and class.
    qsizetype end = HeaderSize;
    // Each label is a length byte and that many characters: for "www" then "ab", end goes from 12
    // to 16 to 19, where the zero byte ends the name. A false length may carry end past the
    // packet, which the next check catches.
    while (end < query.size() && query[end] != 0)
        end += 1 + std::uint8_t(query[end]);
    if (end + 5 > query.size())
        return;
    const QByteArray asked = query.mid(HeaderSize, end + 5 - qsizetype(HeaderSize));
    const bool ipv4 = word(query, end + 1) == TypeA;

    QByteArray response = query.left(2); // the question's id
    appendWord(response, 0x8180);        // a response, recursion asked and had, no error
    appendWord(response, 1);             // the question
    appendWord(response, ipv4 ? 1 : 0);  // the answer
    appendWord(response, 0);
    appendWord(response, 0);
    response += asked;
    if (ipv4) {
        // The two top bits mark a pointer, and the rest, 12, is the offset where the question's
        // name begins.
        appendWord(response, 0xc00c); // the name, as in the question
        appendWord(response, TypeA);
        appendWord(response, 1); // class IN
        // The upper half of the 32-bit time to live, which comes to 60 seconds.
        appendWord(response, 0);
        appendWord(response, 60); // time to live
        appendWord(response, 4);
        for (unsigned char byte : *answer_)
            response.append(char(byte));
    }
    ::sendto(socket_, response.constData(), std::size_t(response.size()), 0,
             reinterpret_cast<const sockaddr *>(question.sender.data()),
             socklen_t(question.sender.size()));
}
