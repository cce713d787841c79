/*
 * Declares the broker options on a command line parser and turns the parsed values into
 * PublishOptions or one English reason for refusing them. A publishing program and a program that
 * only names a broker share readOptions, which a flag switches between their rules. The matching
 * Add function must run before the parser parses, and the Read function after it. The password
 * comes from a file or else from the environment, so ForgetEnvironmentPassword belongs after the
 * options have been read.
 */
#include "publish/publish_options.h"

#include "publish/lab_address.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

namespace platform::mqtt
{

namespace
{

// Names without dashes, as QCommandLineParser takes them. Declaring, reading and error texts share
// these constants, so a renamed option stays consistent.
const QString PublishName = QStringLiteral("publish");
const QString BrokerName = QStringLiteral("broker");
const QString QosName = QStringLiteral("qos");
const QString CaFileName = QStringLiteral("ca-file");
const QString PasswordFileName = QStringLiteral("password-file");
const QString AnnounceName = QStringLiteral("announce");
const QString HomeAssistant = QStringLiteral("homeassistant");

// MQTT carries a password of up to 65535 bytes; a bigger file is not one.
constexpr qint64 LongestPassword = 65535;

// Why a file cannot be read, or nothing when it can.
QString unreadableReason(const QString &path)
{
    // The checks run from the plainest reason to the system's own: a missing file and a directory
    // get a clear text, and opening the file then shows whether permissions allow reading it.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (!info.isFile())
        return QStringLiteral("not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
}

// A refusal is no options plus a reason. The reason must not be empty, since an empty one without
// options means that no broker was asked for.
PublishOptionsRead refuse(const QString &reason)
{
    return {std::nullopt, reason};
}

// --ca-file and --password-file, which go with either program's broker URL.
void addLoginOptions(QCommandLineParser &parser)
{
    parser.addOption({CaFileName,
                      QStringLiteral("Certificate authority of an mqtts:// broker (default: the "
                                     "system's trusted ones)."),
                      QStringLiteral("FILE")});
    parser.addOption({PasswordFileName,
                      QStringLiteral("Read the broker password from FILE (else from the "
                                     "environment variable METER_MQTT_PASSWORD)."),
                      QStringLiteral("FILE")});
}

// The options of the broker URL named urlName (with a publisher's --qos and --announce when
// publishing).
PublishOptionsRead readOptions(const QCommandLineParser &parser, const QString &urlName,
                               bool publishing,
                               const std::optional<QByteArray> &environmentPassword)
{
    // Without the URL the options that depend on it would have no effect, so giving one is an
    // error rather than silently ignored.
    if (!parser.isSet(urlName)) {
        QStringList names{CaFileName, PasswordFileName};
        // AddBrokerOptions does not declare these two, so the parser is asked about them only when
        // publishing.
        if (publishing)
            names << QosName << AnnounceName;
        for (const QString &name : std::as_const(names)) {
            if (parser.isSet(name))
                return refuse(QStringLiteral("--%1 goes with --%2").arg(name, urlName));
        }
        // Neither options nor an error: the command line is valid and simply names no broker.
        // Callers have to tell this from a refusal by the empty error.
        return {};
    }

    const BrokerUrlParse url = ParseBrokerUrl(parser.value(urlName));
    if (!url.url)
        return refuse(QStringLiteral("--%1: ").arg(urlName) + url.error);
    // What a lab can never show is refused here rather than published unseen.
    if (publishing) {
        // A publisher needs exactly one level under "lab/": "lab/bench3" passes, while "lab" and
        // "lab/a/b" are refused. A prefix such as "plant/a/b" is not a lab's and passes.
        if (const BenchNameProblem problem = CheckLabBenchPrefix(url.url->prefix);
            problem != BenchNameProblem::None)
            return refuse(QStringLiteral("--%1: %2; a lab shows each bench as one level under "
                                         "lab/: mqtt://HOST/lab/<bench>")
                              .arg(urlName, BenchNameProblemText(problem)));
    } else if (const QString problem = LabPrefixProblem(url.url->prefix); !problem.isEmpty()) {
        // The listening side is the reverse: "lab" passes and "lab/bench3" is refused, because it
        // would be taken for a bench.
        return refuse(QStringLiteral("--%1: ").arg(urlName) + problem);
    }
    PublishOptions options;
    options.broker = *url.url;

    if (publishing && parser.isSet(QosName)) {
        // Compared as text, not as a number, so "01" and "2" are both refused. Without the option,
        // the default of PublishOptions stays.
        const QString qos = parser.value(QosName);
        if (qos == QLatin1String("0"))
            options.qos = 0;
        else if (qos == QLatin1String("1"))
            options.qos = 1;
        else
            return refuse(QStringLiteral("--qos must be 0 or 1"));
    }

    if (publishing && parser.isSet(AnnounceName)) {
        if (parser.value(AnnounceName) != HomeAssistant)
            return refuse(QStringLiteral("--announce takes homeassistant, not '%1'")
                              .arg(parser.value(AnnounceName)));
        options.announceHomeAssistant = true;
    }

    if (parser.isSet(CaFileName)) {
        if (!options.broker.tls)
            return refuse(QStringLiteral("--ca-file is for mqtts:// brokers"));
        options.caFile = parser.value(CaFileName);
        // Only readability is checked here, so that a mistyped path is reported at once and not as
        // a failed connection later. Whether the file holds a certificate is not looked at.
        if (const QString reason = unreadableReason(options.caFile); !reason.isEmpty())
            return refuse(
                QStringLiteral("cannot read the CA file %1: %2").arg(options.caFile, reason));
    }

    if (parser.isSet(PasswordFileName)) {
        // The file wins over the environment: once the option is set, the variable is not
        // considered, even when the file is refused.
        const PasswordFileRead read = ReadPasswordFile(parser.value(PasswordFileName));
        if (!read.password)
            return refuse(read.error);
        // A file named explicitly without a user is an error, unlike the variable below, which may
        // simply be there for something else.
        if (options.broker.user.isEmpty())
            return refuse(QStringLiteral("a password needs a user name in the URL: "
                                         "mqtt://USER@host/prefix"));
        options.password = read.password;
    } else if (environmentPassword && !environmentPassword->isEmpty() &&
               !options.broker.user.isEmpty()) {
        // Without a user in the URL the variable is left alone: it may be meant for another
        // broker, and MQTT sends no password without a user name.
        options.password = environmentPassword;
    }
    return {options, {}};
}

} // namespace

void AddPublishOptions(QCommandLineParser &parser, const QString &readingTopics)
{
    // The caller can describe its own topics in the help text; an empty string selects the usual
    // description.
    const QString topics = readingTopics.isEmpty()
                               ? QStringLiteral("prefix/A0..prefix/A3 (prefix/reading when the "
                                                "input is not known)")
                               : readingTopics;
    parser.addOption({PublishName,
                      QStringLiteral("Publish each reading to an MQTT broker: "
                                     "mqtt://[user@]host[:port]/prefix, or mqtts://... for TLS. "
                                     "Topics %1 and the retained prefix/status.")
                          .arg(topics),
                      QStringLiteral("URL")});
    parser.addOption({QosName,
                      QStringLiteral("MQTT quality of service of the readings: 1 (default, the "
                                     "broker confirms each) or 0."),
                      QStringLiteral("N")});
    addLoginOptions(parser);
    parser.addOption({AnnounceName,
                      QStringLiteral("With homeassistant: also publish Home Assistant's retained "
                                     "MQTT discovery configuration of each input (again whenever "
                                     "homeassistant/status says online)."),
                      QStringLiteral("homeassistant")});
}

void AddBrokerOptions(QCommandLineParser &parser, const QString &urlHelp)
{
    // The help text is the caller's, since what a program does with the broker differs. --qos and
    // --announce are left out because readOptions reads them only for a publisher.
    parser.addOption({BrokerName, urlHelp, QStringLiteral("URL")});
    addLoginOptions(parser);
}

PasswordFileRead ReadPasswordFile(const QString &path)
{
    if (const QString reason = unreadableReason(path); !reason.isEmpty())
        return {std::nullopt,
                QStringLiteral("cannot read the password file %1: %2").arg(path, reason)};
    // The file can change or vanish between the check above and this second opening, so a failure
    // is handled again.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {
            std::nullopt,
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString())};
    // Three bytes over the limit leave room for "\r\n" and one byte too many. A password of 65535
    // bytes with "\r\n" is read whole and accepted; of a bigger file 65538 bytes are read, and
    // even after two are chopped the 65536 left are over the limit.
    QByteArray password = file.read(LongestPassword + 3);
    // A failed read can return an empty array just as an empty file does; only error() tells them
    // apart.
    if (file.error() != QFileDevice::NoError)
        return {
            std::nullopt,
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString())};
    // Editors end a file with a line break that is not part of the password. Just one is taken
    // off, and blanks stay, as they may belong to it.
    if (password.endsWith('\n'))
        password.chop(password.endsWith("\r\n") ? 2 : 1);
    // Measured after the line break is gone, so that it does not count towards the limit.
    if (password.size() > LongestPassword)
        return {std::nullopt, QStringLiteral("the password file %1 is too long to hold a "
                                             "password")
                                  .arg(path)};
    // A file holding only a line break ends up here too.
    if (password.isEmpty())
        return {std::nullopt, QStringLiteral("the password file %1 is empty").arg(path)};
    return {password, {}};
}

PublishOptionsRead ReadPublishOptions(const QCommandLineParser &parser,
                                      const std::optional<QByteArray> &environmentPassword)
{
    return readOptions(parser, PublishName, true, environmentPassword);
}

PublishOptionsRead ReadBrokerOptions(const QCommandLineParser &parser,
                                     const std::optional<QByteArray> &environmentPassword)
{
    return readOptions(parser, BrokerName, false, environmentPassword);
}

std::optional<QByteArray> EnvironmentPassword()
{
    // Unset and set to nothing are kept apart here, though readOptions takes no password from
    // either.
    if (!qEnvironmentVariableIsSet(PasswordVariable))
        return std::nullopt;
    return qgetenv(PasswordVariable);
}

// Call this once the password has been read: afterwards EnvironmentPassword finds nothing. The
// array qgetenv returned is a copy and keeps its value. No other thread should be using the
// environment meanwhile, since the value is overwritten in place.
void ForgetEnvironmentPassword()
{
    // /proc/PID/environ and a core dump show the environment as the program got it, whatever
    // unsetenv does to the list: the value itself is overwritten first.
    if (char *value = std::getenv(PasswordVariable))
        std::memset(value, '*', std::strlen(value));
    qunsetenv(PasswordVariable);
}

// Reads the variable at the moment of the call, so it has to come before
// ForgetEnvironmentPassword.
PublishOptionsRead ReadPublishOptions(const QCommandLineParser &parser)
{
    return ReadPublishOptions(parser, EnvironmentPassword());
}

} // namespace platform::mqtt
