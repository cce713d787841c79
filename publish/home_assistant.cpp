/*
 * Turns a topic prefix and an input number into Home Assistant discovery messages, and recognises
 * the message that asks for them again. The config topic and the payload derive the node and the
 * input's level through the same helpers, so the ids in the JSON match the topic it is published
 * on. The functions keep no state, and the same prefix and input give the same bytes each time.
 */
#include "publish/home_assistant.h"

#include "publish/reading_message.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstring>

namespace platform::mqtt
{

namespace
{

// ASCII ranges are spelled out because isalnum depends on the locale and is undefined for negative
// values, which the bytes of a UTF-8 letter are where char is signed.
bool isIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The topic level of the input's readings: "A0".."A3", or "reading".
QByteArray inputLevel(const QByteArray &prefix, int input)
{
    // The + 1 skips the "/" between prefix and level, so this relies on ReadingTopic starting with
    // exactly prefix and one slash.
    return ReadingTopic(prefix, input).mid(prefix.size() + 1);
}

// The bench is the prefix's last level ("lab/bench3" -> "bench3").
QString benchName(const QByteArray &prefix)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole prefix is the name.
    return QString::fromUtf8(prefix.mid(prefix.lastIndexOf('/') + 1));
}

} // namespace

bool IsHomeAssistantBirth(const char *topic, const void *payload, int payloadSize, bool retained)
{
    constexpr char online[] = "online";
    // The payload is counted bytes without a terminating NUL, so its size must match before memcmp
    // may read it.
    return !retained && topic != nullptr && std::strcmp(topic, HomeAssistantStatusTopic) == 0 &&
           payloadSize == int(std::strlen(online)) && payload != nullptr &&
           std::memcmp(payload, online, std::strlen(online)) == 0;
}

QByteArray HomeAssistantNodeId(const QByteArray &prefix)
{
    QByteArray id;
    bool lossy = false;
    for (char c : prefix) {
        if (isIdCharacter(c)) {
            id += c;
        } else {
            // Replacement goes byte by byte: a two-byte UTF-8 letter becomes "__".
            id += '_';
            lossy = lossy || c != '/';
        }
    }
    // The hash covers the prefix before replacement: "lab/a b" and "lab/a+b" both give "lab_a_b"
    // but get different endings of eight hex digits.
    if (lossy)
        id += '_' + QCryptographicHash::hash(prefix, QCryptographicHash::Sha1).toHex().left(8);
    return id;
}

QByteArray HomeAssistantConfigTopic(const QByteArray &prefix, int input)
{
    return "homeassistant/sensor/" + HomeAssistantNodeId(prefix) + '/' + inputLevel(prefix, input) +
           "/config";
}

QByteArray HomeAssistantConfig(const QByteArray &prefix, int input)
{
    const QString node = QString::fromLatin1(HomeAssistantNodeId(prefix));
    const QString level = QString::fromLatin1(inputLevel(prefix, input));
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{QStringLiteral("meters_") + node}},
        {QStringLiteral("name"), benchName(prefix)},
    };
    // For "lab/bench3" and level "A0" the unique_id is "meters_lab_bench3_A0". The device's
    // identifier leaves the level out, which is what groups a bench's inputs under one device.
    const QJsonObject config{
        {QStringLiteral("name"), level},
        {QStringLiteral("unique_id"), QStringLiteral("meters_%1_%2").arg(node, level)},
        {QStringLiteral("device"), device},
        {QStringLiteral("device_class"), QStringLiteral("voltage")},
        {QStringLiteral("unit_of_measurement"), QStringLiteral("V")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("state_topic"), QString::fromUtf8(ReadingTopic(prefix, input))},
        {QStringLiteral("value_template"), QStringLiteral("{{ value_json.volts }}")},
        {QStringLiteral("availability_topic"), QString::fromUtf8(StatusTopic(prefix))},
        {QStringLiteral("payload_available"), QString::fromLatin1(OnlineStatus)},
        {QStringLiteral("payload_not_available"), QString::fromLatin1(OfflineStatus)},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

} // namespace platform::mqtt
