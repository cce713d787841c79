#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// A name server on a loopback address of its own (127.53.0.N, port 53) that hears every
// question and answers none until told to: a host name lookup sent to it stalls as one behind a
// dead name server does. Port 53 takes root (or a lowered net.ipv4.ip_unprivileged_port_start).
class StalledNameServer
{
  public:
    StalledNameServer();
    ~StalledNameServer();
    StalledNameServer(const StalledNameServer &) = delete;
    StalledNameServer &operator=(const StalledNameServer &) = delete;

    // False when no address could be had (no right to port 53); Why() says why.
    bool Listening() const { return socket_ >= 0; }
    QString Why() const { return why_; }
    QString Address() const { return address_; }
    // A resolv.conf that sends every lookup here, once, and waits half a minute for the answer.
    QByteArray ResolvConf() const;

    // Questions heard so far.
    int Questions();
    // From now on every question, those heard already first, gets its answer: for a name's
    // IPv4 address, ipv4; for anything else, none (the name has no such record).
    void Answer(std::array<unsigned char, 4> ipv4);

  private:
    struct Question {
        QByteArray packet;
        std::vector<unsigned char> sender; // the sockaddr it came from
    };
    void receive();
    void reply(const Question &question);

    int socket_ = -1;
    QString address_;
    QString why_;
    std::vector<Question> heard_;
    int questions_ = 0;
    std::optional<std::array<unsigned char, 4>> answer_;
};
