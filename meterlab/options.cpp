/*
 * Turns the command line into LabOptions or a reason for refusing it, and builds the help text.
 * Parsing and help each make a fresh parser and fill it from the same CommandLine, so what is
 * accepted and what is described stay together. ParseLabOptions stops at the first problem,
 * answers help and version early, and leaves the broker's options to the end. Nothing is printed
 * and the program is not ended here: the caller does both from the returned value.
 */
#include "meterlab/options.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace lab
{

namespace
{

// The options and their help, one set per parse.
struct CommandLine {
    QCommandLineOption listen{
        QStringLiteral("listen"),
        QStringLiteral("Serve the page on this port (and address); default all interfaces, "
                       "port %1 or the next free one.")
            .arg(DefaultPagePort),
        QStringLiteral("[ADDR:]PORT")};
    QCommandLineOption labPasswordFile{
        QStringLiteral("lab-password-file"),
        QStringLiteral("With its own broker: every client logs in with a user and password "
                       "of FILE, one user:password a line; each bench publishes only under "
                       "lab/<its user>/."),
        QStringLiteral("FILE")};
    QCommandLineOption labReader{
        QStringLiteral("lab-reader"),
        QStringLiteral("With --lab-password-file: USER (of FILE) reads every bench, e.g. Home "
                       "Assistant or Telegraf. Repeatable."),
        QStringLiteral("USER")};
    QCommandLineOption newSession{
        QStringLiteral("new-session"),
        QStringLiteral("Start an empty session; today's readings so far are kept aside "
                       "(their folder renamed), and readings dated before it go there.")};
    QCommandLineOption pageDir{QStringLiteral("page-dir"),
                               QStringLiteral("Serve the page from DIR (default: the "
                                              "installed page, or METERLAB_PAGE_DIR)."),
                               QStringLiteral("DIR")};
    // An option like the others rather than Qt's built-in help: parsing only notes that it was
    // given, and the caller prints HelpText.
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this text.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version.")};

    explicit CommandLine(QCommandLineParser &parser)
    {
        platform::mqtt::AddBrokerOptions(
            parser, QStringLiteral("Read the benches from a broker that already runs: "
                                   "mqtt://[user@]host[:port]/prefix, or mqtts://... for TLS "
                                   "(default: start a Mosquitto of its own, prefix lab)."));
        // The members serve twice: the parser learns the options from them here, and
        // ParseLabOptions later passes them to isSet and value as keys. An option left out of this
        // list would be refused as unknown.
        parser.addOptions({listen, labPasswordFile, labReader, newSession, pageDir, help, version});
    }
};

// Empty options mark the refusal; a successful parse returns options with an empty error.
ParsedLabOptions refuse(const QString &why)
{
    return {std::nullopt, why};
}

// Digits only, checked by hand because toInt would also take "+80" or " 80". Port 0 passes, and so
// do leading zeros: "00080" is 80.
std::optional<quint16> parsePort(const QString &text)
{
    // Five digits reach 99999 at most, so toInt below cannot overflow, and the range test then
    // refuses 65536 to 99999.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int port = text.toInt();
    if (port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const QString &text)
{
    ListenAddress listen;
    QString portText = text;
    if (text.startsWith(QLatin1Char('['))) {
        // In "[::1]:8080" the "]:" is at 4: the three characters from 1 are the address "::1", and
        // the port's text starts at 6. The brackets keep the address's own colons apart from the
        // one before the port.
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        const QHostAddress address(text.mid(1, close - 1));
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        listen.address = address;
        portText = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        const QHostAddress address(text.left(colon));
        // Refuses an IPv6 address without brackets: "::1:8080" splits at its last colon into "::1"
        // and "8080", and "::1" is not IPv4. An empty address, as in ":8080", fails here too.
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return std::nullopt;
        listen.address = address;
        portText = text.mid(colon + 1);
    }
    listen.port = parsePort(portText);
    if (!listen.port)
        return std::nullopt;
    return listen;
}

ParsedLabOptions ParseLabOptions(const QStringList &arguments,
                                 const std::optional<QByteArray> &environmentPassword)
{
    QCommandLineParser parser;
    const CommandLine cl(parser);
    // parse() hands the error back, where process() would print it and end the program itself.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'")
                          .arg(parser.positionalArguments().constFirst()));

    LabOptions o;
    // Answered before the values are checked, so --help works beside a bad --listen. An unknown
    // option or a stray argument has already been refused above. Given both, help wins over
    // version.
    if (parser.isSet(cl.help)) {
        o.action = LabOptions::Action::Help;
        return {o, {}};
    }
    if (parser.isSet(cl.version)) {
        o.action = LabOptions::Action::Version;
        return {o, {}};
    }
    // Without --listen no port is set, which the caller reads as leave to try several; a given
    // port is tried alone.
    if (parser.isSet(cl.listen)) {
        const auto listen = ParseListenAddress(parser.value(cl.listen));
        if (!listen)
            return refuse(QStringLiteral("--listen needs [ADDR:]PORT, e.g. 8080 or "
                                         "127.0.0.1:8080, a port from 0 to 65535: '%1'")
                              .arg(parser.value(cl.listen)));
        o.listen = *listen;
    }
    if (parser.isSet(cl.pageDir)) {
        o.pageDir = parser.value(cl.pageDir);
        // Only a folder named on the command line is checked here, and a wrong one is refused. For
        // the one from METERLAB_PAGE_DIR or beside the program, the caller merely reports a
        // missing page.
        if (!QFileInfo(o.pageDir).isDir())
            return refuse(QStringLiteral("--page-dir needs a folder: '%1'").arg(o.pageDir));
    }
    o.newSession = parser.isSet(cl.newSession);
    if (parser.isSet(cl.labPasswordFile)) {
        // Asked for by name, because AddBrokerOptions registers --broker and CommandLine has no
        // member for it.
        if (parser.isSet(QStringLiteral("broker")))
            return refuse(QStringLiteral("--lab-password-file is for meterlab's own broker; "
                                         "a broker given by --broker keeps its own logins"));
        o.labPasswordFile = parser.value(cl.labPasswordFile);
        // Checks only that the file can be read; its content is left to the broker's start, which
        // gets the path.
        const QFileInfo file(o.labPasswordFile);
        if (!file.isFile() || !file.isReadable())
            return refuse(
                QStringLiteral("cannot read the lab's password file %1").arg(o.labPasswordFile));
    }
    // Comes after the password file's block, so labPasswordFile is already set whichever option
    // was typed first. Each use adds one name: --lab-reader a --lab-reader b gives a, then b.
    for (const QString &reader : parser.values(cl.labReader)) {
        if (o.labPasswordFile.isEmpty())
            return refuse(QStringLiteral("--lab-reader names a user of --lab-password-file"));
        if (reader.isEmpty())
            return refuse(QStringLiteral("--lab-reader needs a user name"));
        o.labReaders.append(reader.toUtf8());
    }
    // Last: it reads the password file, which only a command line good so far deserves.
    const platform::mqtt::PublishOptionsRead broker =
        platform::mqtt::ReadBrokerOptions(parser, environmentPassword);
    if (!broker.error.isEmpty())
        return refuse(broker.error);
    // Left empty when no broker was given, which makes the caller start its own.
    o.broker = broker.options;
    return {o, {}};
}

QString HelpText()
{
    QCommandLineParser parser;
    const CommandLine cl(parser);
    // Qt's text opens with a usage line of its own. It is cut off below by keeping only what
    // follows from "Options:" on, under the usage written here. The cut looks for the English
    // heading, so a translated one would not be found.
    const QString options = parser.helpText();
    return QStringLiteral(
               "Usage: meterlab [--broker URL [--ca-file FILE] [--password-file FILE]]\n"
               "                [--listen [ADDR:]PORT] [--lab-password-file FILE "
               "[--lab-reader USER]...]\n"
               "                [--new-session] [--page-dir DIR]\n\n"
               "Shows every bench of a lab live in a browser. Benches publish their readings "
               "to an MQTT\nbroker under a prefix (quadmeter --publish "
               "mqtt://HOST/lab/<bench>); meterlab reads them\nall and serves the lab's page, "
               "a live stream, /api/benches, /lab.csv (every reading of the\nsession, with a "
               "bench column) and /benches/<name>.csv on one HTTP port.\n"
               "Without --broker it starts a Mosquitto broker of its own on port 1883 (or a "
               "free port,\nsaid), benches allowed only under lab/ (with --lab-password-file each "
               "under its own\nuser's name, and only meterlab and the readers read them all). "
               "On start it prints the\npage's address and the URL the benches publish to. "
               "The session's readings\nare kept in $XDG_STATE_HOME/meters/lab/ "
               "(~/.local/state/meters/lab/), one folder a day:\nmeterlab started again the "
               "same day goes on with the same session. Ends on SIGINT/SIGTERM,\nstopping its "
               "broker.\n"
               "The password of --broker comes from --password-file or METER_MQTT_PASSWORD, "
               "never from\nthe command line.\n\n") +
           options.mid(options.indexOf(QLatin1String("Options:"))) +
           QStringLiteral("\nExit status: 0 ended by SIGINT/SIGTERM, 2 wrong command line, "
                          "3 the page's port cannot\nbe opened, 4 its own broker did not start, "
                          "5 the state folder cannot be used,\n6 the broker of --broker "
                          "refused the login,\n7 another meterlab uses the state folder.\n");
}

} // namespace lab
