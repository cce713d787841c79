#include "meterlab/broker_config.h"

#include <QFile>

namespace lab
{

QByteArray BrokerConfiguration(const OwnBrokerSetup &setup)
{
    const QByteArray dir = QFile::encodeName(setup.directory);
    QByteArray config =
        "# Written by meterlab at each start; changes here are overwritten.\n"
        // "running", which says the listener is open, is information.
        "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\n"
        "log_type information\n"
        "per_listener_settings false\n"
        // A lab's backlog after an outage is far more than Mosquitto's default of 1000 queued
        // messages a client: past that the subscriber would miss readings.
        "max_queued_messages 1000000\nmax_inflight_messages 0\n"
        "persistence true\npersistence_location " +
        dir + "/\nautosave_interval 10\n" + "acl_file " + dir + "/acl\n";
    if (setup.passwords)
        config += "allow_anonymous false\npassword_file " + dir + "/passwords\n";
    else
        config += "allow_anonymous true\n";
    if (setup.asRoot)
        config += "user root\n";
    config += "listener " + QByteArray::number(setup.port);
    if (!setup.address.isEmpty())
        config += ' ' + setup.address;
    return config + '\n';
}

QByteArray BrokerAcl(const QByteArray &prefix, const QList<QByteArray> &users)
{
    // The first lines hold for clients that log in with no name, then each user's own.
    const QByteArray topic = "topic readwrite " + prefix + "/#\n";
    QByteArray acl = topic;
    for (const QByteArray &user : users)
        acl += "user " + user + '\n' + topic;
    return acl;
}

LabPasswords CheckLabPasswords(const QByteArray &content)
{
    QByteArray lines;
    QList<QByteArray> users;
    int number = 0;
    for (QByteArray line : content.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return {std::nullopt, QStringLiteral("line %1 is not user:password").arg(number), {}};
        if (colon == line.size() - 1)
            return {std::nullopt, QStringLiteral("line %1 has an empty password").arg(number), {}};
        for (char c : line.left(colon)) {
            if (uchar(c) < 0x20 || c == 0x7f || c == ' ')
                return {std::nullopt,
                        QStringLiteral("the user name on line %1 holds a space or a control "
                                       "character")
                            .arg(number),
                        {}};
        }
        lines += line + '\n';
        users.append(line.left(colon));
    }
    if (lines.isEmpty())
        return {std::nullopt, QStringLiteral("it names no user"), {}};
    return {lines, {}, users};
}

} // namespace lab
