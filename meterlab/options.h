#pragma once

#include "publish/publish_options.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace lab
{

// Where the page is served: an address (all interfaces by default) and a port; without a port
// the first free one from DefaultPagePort on.
struct ListenAddress {
    QHostAddress address{QHostAddress::Any};
    std::optional<quint16> port; // 0: any free port the system gives
};

inline constexpr quint16 DefaultPagePort = 8080;

struct LabOptions {
    enum class Action { Serve, Help, Version };
    Action action = Action::Serve;

    // --broker URL and its login; nothing: meterlab starts a Mosquitto of its own.
    std::optional<platform::mqtt::PublishOptions> broker;
    ListenAddress listen;
    QString labPasswordFile;      // with its own broker: every client logs in (lines user:password)
    QList<QByteArray> labReaders; // users of that file who read the whole lab
    bool newSession = false;
    QString pageDir; // empty: METERLAB_PAGE_DIR, else beside the program
};

struct ParsedLabOptions {
    std::optional<LabOptions> options;
    QString error; // why the command line was refused
};

// [ADDR:]PORT, "[::1]:8080" for an IPv6 address; nothing when it is not one.
std::optional<ListenAddress> ParseListenAddress(const QString &text);

// arguments as QCoreApplication::arguments() gives them, the program first. environmentPassword:
// METER_MQTT_PASSWORD's value, for --broker.
ParsedLabOptions ParseLabOptions(const QStringList &arguments,
                                 const std::optional<QByteArray> &environmentPassword);

QString HelpText();

} // namespace lab
