#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lab
{

inline constexpr char OwnPrefix[] = "lab";
inline constexpr int OwnBrokerPort = 1883;

// What meterlab's own Mosquitto is told: written anew at every start.
struct OwnBrokerSetup {
    QString directory;  // config, ACL, passwords and the persistence file
    QByteArray address; // empty: every interface
    quint16 port = OwnBrokerPort;
    bool passwords = false; // every client logs in (the password file in directory)
    bool asRoot = false;    // run as root: Mosquitto must be told to stay root to read directory
};

QByteArray BrokerConfiguration(const OwnBrokerSetup &setup);
// Every client, anonymous or each of the users, may publish and subscribe under the prefix only.
QByteArray BrokerAcl(const QByteArray &prefix, const QList<QByteArray> &users);

// A lab password file's lines ("user:password", blank lines ignored) checked for
// mosquitto_passwd: the lines as it takes them, or why not (never quoting a password).
struct LabPasswords {
    std::optional<QByteArray> lines;
    QString error;
    QList<QByteArray> users;
};
LabPasswords CheckLabPasswords(const QByteArray &content);

} // namespace lab
