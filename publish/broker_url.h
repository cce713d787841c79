#pragma once

#include <QString>

#include <optional>

namespace platform::mqtt
{

inline constexpr int PlainPort = 1883;
inline constexpr int TlsPort = 8883;

// Where readings are published: mqtt://[user@]host[:port]/prefix, or mqtts:// for TLS. A URL
// never carries a password: every user of the machine can read a command line.
struct BrokerUrl {
    bool tls = false;
    QString host; // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = PlainPort;
    QString user;   // empty: no login
    QString prefix; // the topic every message goes under, e.g. "lab/bench3"

    // The URL as a user wrote it, normalised (default port spelled out), for messages.
    QString Text() const;
    // "host:port" ("[::1]:1883" for an IPv6 address), for messages.
    QString Endpoint() const;
};

struct BrokerUrlParse {
    std::optional<BrokerUrl> url;
    QString error; // why the URL was refused, in English; never repeats a password
};

// Pure: looks at nothing but the text.
BrokerUrlParse ParseBrokerUrl(const QString &text);

} // namespace platform::mqtt
