#pragma once

#include "publish/broker_url.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QCommandLineParser;

namespace platform::mqtt
{

// Where the broker password may come from besides --password-file. Never a command-line value:
// every user of the machine can read a command line.
inline constexpr char PasswordVariable[] = "METER_MQTT_PASSWORD";

struct PublishOptions {
    BrokerUrl broker;
    int qos = 1;
    QString caFile;                     // mqtts only; empty: the system's trust store
    std::optional<QByteArray> password; // never printed, logged or recorded
    // --announce homeassistant: Home Assistant's discovery configuration for each input too.
    bool announceHomeAssistant = false;
};

struct PublishOptionsRead {
    // Nothing when --publish was not given (and nothing was wrong).
    std::optional<PublishOptions> options;
    QString error; // why the options were refused, in English; never holds the password
};

// Adds --publish URL, --qos N, --ca-file FILE, --password-file FILE and --announce homeassistant
// with their help, so
// that a program parsing its own command line takes them with these two calls. readingTopics
// names the readings' topics in the help for a program that uses only some of them (e.g.
// "prefix/reading"); by default the help names them all.
void AddPublishOptions(QCommandLineParser &parser, const QString &readingTopics = {});

// For a program that reads from a broker rather than publishing to it (meterlab): --broker URL,
// --ca-file FILE and --password-file FILE, read by ReadBrokerOptions into the same options (the
// URL's prefix is where the program listens; qos stays 1).
void AddBrokerOptions(QCommandLineParser &parser, const QString &urlHelp);
PublishOptionsRead ReadBrokerOptions(const QCommandLineParser &parser,
                                     const std::optional<QByteArray> &environmentPassword);

// After the parser has parsed. environmentPassword is METER_MQTT_PASSWORD's value (nothing when
// unset); the password file, when given, wins over it. Reads the password file and checks that
// the CA file can be read; the rest is pure.
PublishOptionsRead ReadPublishOptions(const QCommandLineParser &parser,
                                      const std::optional<QByteArray> &environmentPassword);
// The same with this process's environment.
PublishOptionsRead ReadPublishOptions(const QCommandLineParser &parser);
// METER_MQTT_PASSWORD's value in this process's environment; nothing when unset.
std::optional<QByteArray> EnvironmentPassword();
// Once the options are read: METER_MQTT_PASSWORD wiped where it lies and taken out of this
// process's environment, so that no program started from here inherits it and /proc shows it
// to nobody.
void ForgetEnvironmentPassword();

// The file's content less one trailing line break (an editor's "\n" or "\r\n"), or why not.
struct PasswordFileRead {
    std::optional<QByteArray> password;
    QString error;
};
PasswordFileRead ReadPasswordFile(const QString &path);

} // namespace platform::mqtt
