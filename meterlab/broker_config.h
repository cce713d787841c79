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

// Who may do what on the own broker.
struct LabAccess {
    QByteArray prefix = OwnPrefix;
    // Without logins every client may publish and read the whole lab (and Home Assistant's
    // topics). With them meterlab logs in as the user named the prefix and reads (and clears)
    // the whole lab; each bench user writes only under prefix/<user>/ and its own Home
    // Assistant discovery topics; readers read the whole lab and Home Assistant's topics.
    bool logins = false;
    QList<QByteArray> benches; // the lab password file's users
    QList<QByteArray> readers; // of them, those that read the whole lab
};
QByteArray BrokerAcl(const LabAccess &access);

// A lab password file's lines ("user:password", blank lines ignored) checked for
// mosquitto_passwd: the lines as it takes them, or why not (never quoting a password).
// A user is a bench's name, one topic level: no "/", "+" or "#"; the prefix's own name is
// meterlab's.
struct LabPasswords {
    std::optional<QByteArray> lines;
    QString error;
    QList<QByteArray> users;
};
LabPasswords CheckLabPasswords(const QByteArray &content, const QByteArray &prefix = OwnPrefix);

} // namespace lab
