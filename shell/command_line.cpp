/*
 * Turns a window program's argument list into a CommandLineOutcome: options to run with, or an
 * exit code and the text to print. ParseCommandLine rewrites a bare --connect, lets a Parser made
 * for that one call split the arguments, then checks the values in turn and returns at the first
 * mistake. Its answers are returned as text and it needs no application object, so
 * Application::Run can call it twice: before the window system starts, on what
 * WithoutWindowSystemOptions leaves, and again on what Qt left in argv.
 */
#include "shell/command_line.h"

#include "meters/version.h"
#include "serial/port_names.h"

#include <QCommandLineParser>

#include <utility>

namespace platform
{

namespace
{

// withConnectDefault and Parser::helpText spell this name out in their own strings, so a rename
// has to reach them too.
const QString ConnectName = QStringLiteral("connect");

// QCommandLineParser has no option whose value may be left out: a bare --connect is read as
// --connect=1 before parsing.
QStringList withConnectDefault(QStringList arguments)
{
    // Entry 0 is the program's own name. A rewritten argument already has its value, so "--connect
    // 3" becomes "--connect=1" and a positional "3", which ParseCommandLine then refuses.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (arguments.at(i) == QLatin1String("--connect"))
            arguments[i] = QStringLiteral("--connect=1");
    }
    return arguments;
}

// The option objects are members because they serve twice: the constructor registers them, and
// ParseCommandLine later passes them to isSet and value. A new option needs a member, a place in
// the addOptions list and a step in ParseCommandLine.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption ports{QStringLiteral("ports"),
                             QStringLiteral("Colon-separated device paths: the n-th is port COMn "
                                            "(the meaning of METER_PORTS, which it overrides)."),
                             QStringLiteral("LIST")};
    QCommandLineOption connect{ConnectName,
                               QStringLiteral("Once the window is up, pick port COMN (default 1) "
                                              "and press the connect button."),
                               QStringLiteral("N")};
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("Append each reading to a CSV file."),
                              QStringLiteral("FILE")};
    QCommandLineOption trend{QStringLiteral("trend"),
                             QStringLiteral("Open the trend window (the session's readings over "
                                            "time) at start.")};
    QCommandLineOption lang{QStringLiteral("lang"),
                            QStringLiteral("Window language: es (Spanish, the windows' own) or en "
                                           "(English). By default English when the desktop's "
                                           "language is English, else Spanish."),
                            QStringLiteral("es|en")};

    explicit Parser(const ProgramInfo &program)
    {
        parser.setApplicationDescription(program.summary);
        // Makes -trend mean --trend; in Qt's default mode it would be read as the short options t,
        // r, e, n and d.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, ports, connect, record, trend, lang});
        mqtt::AddPublishOptions(parser, program.readingTopics);
    }

    QString helpText(const QString &name) const
    {
        // Show the option as it is written: its value may be left out.
        QString text = parser.helpText();
        // The searched text is what Qt builds from the option's name and value name; if either
        // changes, nothing matches and the help shows the value as required.
        text.replace(QStringLiteral("--connect <N>"), QStringLiteral("--connect[=N]"));
        // Qt writes this placeholder while no application object exists, as in the early pass of
        // Application::Run.
        text.replace(QStringLiteral("<executable_name>"), name);
        return text;
    }
};

CommandLineOutcome exitWith(int code, const QString &output, const QString &error)
{
    CommandLineOutcome outcome;
    outcome.action = CommandLineOutcome::Action::Exit;
    outcome.exitCode = code;
    outcome.output = output;
    outcome.error = error;
    return outcome;
}

} // namespace

// The order of the checks decides which answer wins. An unknown option beats --help and gives
// status 2, but --help beats a stray argument or a bad value: "--help --connect=0" prints the help
// with status 0.
CommandLineOutcome ParseCommandLine(const QStringList &arguments, const ProgramInfo &program,
                                    const std::optional<QByteArray> &environmentPassword)
{
    Parser p(program);
    // The two-argument arg() fills both places in one pass, so a "%1" inside the user's own text
    // is shown as typed.
    const auto mistake = [&](const QString &what) {
        return exitWith(2, {},
                        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                            .arg(program.name, what));
    };
    QStringList args = withConnectDefault(arguments);
    // The parser takes the first entry as the program's name and refuses an empty list; with the
    // name added, an empty list reads as no options.
    if (args.isEmpty())
        args.append(program.name);
    if (!p.parser.parse(args))
        return mistake(p.parser.errorText());
    if (p.parser.isSet(p.help))
        return exitWith(0, p.helpText(program.name), {});
    if (p.parser.isSet(p.version))
        return exitWith(0, QStringLiteral("%1 %2\n").arg(program.name, program.version), {});
    if (!p.parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument '%1'")
                           .arg(p.parser.positionalArguments().constFirst()));

    CommandLineOutcome outcome;
    if (p.parser.isSet(p.ports))
        outcome.options.ports = p.parser.value(p.ports);
    if (p.parser.isSet(p.connect)) {
        bool ok = false;
        const int n = p.parser.value(p.connect).toInt(&ok);
        // Text that is not a whole number leaves ok false; "--connect=0" converts but falls below
        // the first port.
        if (!ok || n < 1 || n > ListedPorts)
            return mistake(QStringLiteral("--connect takes a port number from 1 to %1, not '%2'")
                               .arg(ListedPorts)
                               .arg(p.parser.value(p.connect)));
        outcome.options.connect = n;
    }
    if (p.parser.isSet(p.record)) {
        outcome.options.record = p.parser.value(p.record);
        // An empty path means "not given" in CommandLine, so letting "--record=" through would run
        // without recording and without a word.
        if (outcome.options.record.isEmpty())
            return mistake(QStringLiteral("--record needs a file name"));
    }
    outcome.options.trend = p.parser.isSet(p.trend);
    if (p.parser.isSet(p.lang)) {
        outcome.options.language = LanguageNamed(p.parser.value(p.lang));
        if (!outcome.options.language)
            return mistake(
                QStringLiteral("--lang takes es or en, not '%1'").arg(p.parser.value(p.lang)));
    }
    // Comes after the other checks, so the files it may read are not touched when an earlier value
    // is already a mistake.
    mqtt::PublishOptionsRead publish = mqtt::ReadPublishOptions(p.parser, environmentPassword);
    if (!publish.error.isEmpty())
        return mistake(publish.error);
    outcome.options.publish = std::move(publish.options);
    return outcome;
}

// The early pass of Application::Run uses this form; the later one fetches the password itself,
// because it also hands it to the window.
CommandLineOutcome ParseCommandLine(const QStringList &arguments, const ProgramInfo &program)
{
    return ParseCommandLine(arguments, program, mqtt::EnvironmentPassword());
}

// Names in these lists are dropped before the early pass sees them, so an option of the program's
// own must not share one.
QStringList WithoutWindowSystemOptions(const QStringList &arguments)
{
    // Qt's own options, with one dash or two; the first group takes a value.
    static const QStringList withValue{
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry",
        "title", "name", "visual", "fn", "font", "bg", "background", "fg", "foreground", "btn",
        "button", "im", "inputstyle"};
    static const QStringList alone{"reverse", "widgetcount", "nograb", "dograb", "sync",
                                   "ncols", "cmap", "testability"};
    if (arguments.isEmpty())
        return {};
    QStringList kept{arguments.constFirst()};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--")) {
            // Keeps "--" itself as well, so that the parser still takes what follows as
            // positional.
            kept += arguments.mid(i);
            break;
        }
        QString name = a;
        if (name.startsWith(QLatin1String("--")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        else {
            kept.append(a);
            continue;
        }
        // "style=fusion" is looked up as "style"; the dashes and the value are cut for the
        // comparison only, and a kept argument goes on as typed.
        const QString bare = name.section(QLatin1Char('='), 0, 0);
        if (name.startsWith(QLatin1String("qmljsdebugger")) || alone.contains(bare))
            continue;
        if (withValue.contains(bare)) {
            // For "-platform xcb --trend" this steps over "xcb" and the loop goes on at "--trend".
            // When the option comes last, the index passes the end and the loop stops.
            if (!name.contains(QLatin1Char('=')))
                ++i; // its value is the next argument
            continue;
        }
        kept.append(a);
    }
    return kept;
}

QString MetersVersion()
{
    // METERS_VERSION must expand to a string literal, since QStringLiteral works on literals only.
    return QStringLiteral(METERS_VERSION);
}

} // namespace platform
