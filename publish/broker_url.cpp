/*
 * Turns the text of a broker URL into a BrokerUrl or into the reason for refusing it, and a
 * BrokerUrl back into text for messages. ParseBrokerUrl cuts the text into scheme, authority and
 * path, and returns at the first problem it meets. The search for a password comes before user,
 * host and port are judged, so that order must stay. The topic prefix is decoded first and checked
 * afterwards, so an escaped character meets the same rules as a plain one. No state is kept
 * between calls.
 */
#include "publish/broker_url.h"

#include <algorithm>
#include <optional>

namespace platform::mqtt
{

namespace
{

// The longest topic MQTT carries, less room for "/status" and the like.
constexpr qsizetype LongestPrefix = 65535 - 16;

// The error texts never quote the URL: a mistyped one may still hold a password.
BrokerUrlParse refuse(const QString &reason)
{
    return {std::nullopt, reason};
}

// ASCII ranges only, so a host name with other letters has to be given in its xn-- form.
bool isHostNameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('.') || c == QLatin1Char('_');
}

// The dot lets an IPv6 address end in an IPv4 part; a zone such as %eth0 does not pass.
bool isIpv6Character(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || c == QLatin1Char(':') ||
           c == QLatin1Char('.');
}

std::optional<int> parsePort(const QString &text)
{
    // Five digits at most keep the sum below 100000, so the int cannot overflow before the range
    // check.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (QChar c : text) {
        // Digits only: a sign or a space is refused, while leading zeros pass, so "00080" gives
        // 80.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + (c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The URL's path with its %XX escapes decoded ("%20" is a space in the topic, never those three
// characters); nothing when a '%' starts no escape or the bytes are not UTF-8.
std::optional<QString> decodePercents(const QString &path)
{
    const QByteArray raw = path.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // The bound covers both digits: in "a%20" the escape starts at 1 and 3 < 4 holds, in "a%2"
        // 3 < 3 fails. The second digit is read only when the first was valid, so it needs no
        // bound of its own.
        const int high = i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(raw[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a '/', which then separates topic levels like one typed
        // plainly.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QString text = QString::fromUtf8(bytes);
    // Decoding replaces invalid bytes with U+FFFD, which encodes to other bytes than those it came
    // from; comparing the round trip finds them.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// Why a prefix cannot head our topics, or nothing when it can.
QString prefixProblem(const QString &prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("the URL has no topic prefix after the host, "
                              "e.g. mqtt://broker.local/lab/bench1");
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')))
        return QStringLiteral("the topic prefix may not hold the wildcards + or #");
    if (prefix.startsWith(QLatin1Char('$')))
        return QStringLiteral("topics starting with $ belong to the broker");
    if (prefix.startsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('/')) ||
        prefix.contains(QStringLiteral("//")))
        return QStringLiteral("the topic prefix has an empty level (//)");
    for (QChar c : prefix) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the topic prefix holds a control character");
    }
    // The limit counts UTF-8 bytes, not characters: 65519 of them, and a letter such as "ü" takes
    // two.
    if (prefix.toUtf8().size() > LongestPrefix)
        return QStringLiteral("the topic prefix is too long");
    return {};
}

} // namespace

QString BrokerUrl::Endpoint() const
{
    // A colon in the host can only come from an IPv6 address, as the parser lets none into a name;
    // the brackets keep it apart from the port's colon.
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

// The prefix is held decoded, so a %20 in the URL shows as a space here.
QString BrokerUrl::Text() const
{
    QString text = tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    return text + Endpoint() + QLatin1Char('/') + prefix;
}

BrokerUrlParse ParseBrokerUrl(const QString &text)
{
    BrokerUrl url;
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    const QString scheme = schemeEnd < 0 ? QString() : text.left(schemeEnd).toLower();
    if (scheme == QLatin1String("mqtt"))
        url.tls = false;
    else if (scheme == QLatin1String("mqtts"))
        url.tls = true;
    else
        return refuse(QStringLiteral("the broker URL must start with mqtt:// or mqtts://"));
    url.port = url.tls ? TlsPort : PlainPort;

    const QString rest = text.mid(schemeEnd + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);

    // A password is looked for before anything else is judged, so that no later complaint
    // (a "port" that is really a password, say) comes near it. One holding a '/' ends the
    // authority early: a colon there followed by no number, and an @ further on, give it away.
    const QString passwordRefusal =
        QStringLiteral("the URL holds a password; give it with --password-file FILE or in the "
                       "environment variable METER_MQTT_PASSWORD");
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        at >= 0 && authority.left(at).contains(QLatin1Char(':')))
        return refuse(passwordRefusal);
    if (const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        colon >= 0 && !authority.startsWith(QLatin1Char('[')) &&
        !authority.contains(QLatin1Char('@')) && !parsePort(authority.mid(colon + 1)) &&
        slash >= 0 && rest.indexOf(QLatin1Char('@'), slash) >= 0)
        return refuse(passwordRefusal);

    // The last @ splits, so "ann@lab@host" has the user "ann@lab" and the host "host".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        url.user = authority.left(at);
        authority = authority.mid(at + 1);
        if (url.user.isEmpty())
            return refuse(QStringLiteral("the user name before @ is empty"));
        for (QChar c : std::as_const(url.user)) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return refuse(QStringLiteral("the user name holds a control character"));
        }
    }

    QString portText;
    // Tells "host:" from "host": the first has an empty port and is refused, the second keeps the
    // scheme's default.
    bool portGiven = false;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("the IPv6 address lacks its closing ]"));
        // For "[::1]" the bracket closes at 4, so three characters from 1 give "::1".
        url.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return refuse(QStringLiteral("only :port may follow the IPv6 address"));
            portGiven = true;
            portText = after.mid(1);
        }
        if (url.host.isEmpty() || !std::all_of(url.host.cbegin(), url.host.cend(), isIpv6Character))
            return refuse(QStringLiteral("the IPv6 address between [ and ] is not one"));
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "fe80::1"
        // would leave ":1" as its port.
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        url.host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0) {
            portGiven = true;
            portText = authority.mid(colon + 1);
        }
        if (url.host.isEmpty())
            return refuse(QStringLiteral("the URL names no broker host"));
        if (!std::all_of(url.host.cbegin(), url.host.cend(), isHostNameCharacter))
            return refuse(QStringLiteral("the broker host may hold only letters, digits, "
                                         "'-', '.' and '_'"));
    }
    if (portGiven) {
        const std::optional<int> port = parsePort(portText);
        if (!port)
            return refuse(QStringLiteral("the port must be a number from 1 to 65535"));
        url.port = *port;
    }

    QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    // One trailing slash is forgiven, so "lab/" means "lab"; "lab//" keeps one and is refused as
    // an empty level. Done before decoding, so an escaped slash at the end is not dropped.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const std::optional<QString> prefix = decodePercents(path);
    if (!prefix)
        return refuse(QStringLiteral("the topic prefix holds a % that is not %XX of UTF-8 "
                                     "(a space is %20, a % itself %25)"));
    if (const QString problem = prefixProblem(*prefix); !problem.isEmpty())
        return refuse(problem);
    url.prefix = *prefix;
    return {url, {}};
}

} // namespace platform::mqtt
