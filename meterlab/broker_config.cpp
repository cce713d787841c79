#include "meterlab/broker_config.h"

#include "publish/home_assistant.h"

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

QByteArray BrokerAcl(const LabAccess &access)
{
    const QByteArray lab = access.prefix;
    const QByteArray homeAssistantStatus(platform::mqtt::HomeAssistantStatusTopic);
    // meterlab's rights and the benches' are "pattern" lines, which Mosquitto weighs at every
    // delivery, also for a session it restored from its persistence file before its client came
    // back. The "topic" lines of clients without a login reach only a client that has connected
    // since the broker started: a restored meterlab session behind them is sent nothing of what
    // the benches publish until meterlab reconnects, readings gone for good.
    if (!access.logins)
        return "pattern readwrite " + lab + "/#\npattern readwrite homeassistant/#\n";
    // meterlab logs in as the user named the prefix: %u/# is the whole lab for it alone.
    QByteArray acl = "pattern readwrite %u/#\npattern write " + lab + "/%u/#\npattern read " +
                     homeAssistantStatus + '\n';
    for (const QByteArray &user : access.benches) {
        acl += "user " + user + '\n';
        if (access.readers.contains(user))
            acl += "topic read " + lab + "/#\ntopic read homeassistant/#\ntopic write " +
                   homeAssistantStatus + '\n';
        else
            acl += "topic write homeassistant/sensor/" +
                   platform::mqtt::HomeAssistantNodeId(lab + '/' + user) + "/#\n";
    }
    return acl;
}

LabPasswords CheckLabPasswords(const QByteArray &content, const QByteArray &prefix)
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
        const QByteArray user = line.left(colon);
        if (user.contains('/') || user.contains('+') || user.contains('#'))
            return {std::nullopt,
                    QStringLiteral("the user name on line %1 holds \"/\", \"+\" or \"#\": a "
                                   "user is a bench's name, one topic level")
                        .arg(number),
                    {}};
        if (user == prefix)
            return {std::nullopt,
                    QStringLiteral("line %1 names the user %2, which is meterlab's own")
                        .arg(number)
                        .arg(QString::fromUtf8(prefix)),
                    {}};
        lines += line + '\n';
        users.append(user);
    }
    if (lines.isEmpty())
        return {std::nullopt, QStringLiteral("it names no user"), {}};
    return {lines, {}, users};
}

} // namespace lab
