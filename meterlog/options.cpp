/*
 * Turns the argument list into a filled LogOptions or a one-line refusal, and builds the help text
 * from the same option set. ParseLogOptions constructs CommandLine to register the options before
 * it parses; help, version, summary and plot then return early, in that order, and what remains
 * describes a logging run. Checks stop at the first mistake, so a refusal carries one reason and
 * no options. A new option has to be registered in CommandLine, read in ParseLogOptions, added by
 * hand to the usage lines in HelpText and, if plotting takes it, to the list in parsePlot.
 */
#include "meterlog/options.h"

#include "core/exchange_timing.h"
#include "core/four_channel_exchange.h"
#include "meterlog/request_schedule.h"

#include "trend/plot_application.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>

namespace meterlog
{

namespace
{

using namespace std::chrono_literals;

// Below this the four-channel request's own 5 ms pause would fill the period.
constexpr auto ShortestPeriod = 10ms;
constexpr auto LongestPeriod = std::chrono::milliseconds(std::chrono::hours(1));
// A leap year, 31622400 s, so the later product with 1000 stays far inside a long long.
constexpr double LongestSeconds = 366.0 * 24 * 3600;

// Keeps the order as written, which for logging is the poll order, and refuses the whole list for
// one bad item. "2, 0" gives {2, 0}; "0,,1" fails on its empty item, and so does an empty text,
// which splits into one empty item. A returned list therefore holds at least one input.
std::optional<std::vector<std::uint8_t>> parseInputs(const QString &text)
{
    std::vector<std::uint8_t> inputs;
    for (const QString &item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int input = item.trimmed().toInt(&ok);
        if (!ok || input < 0 || input >= core::InputCount)
            return std::nullopt;
        // A repeated input is refused, so 0,1,0 cannot be used to poll input 0 more often than the
        // others.
        if (std::find(inputs.begin(), inputs.end(), input) != inputs.end())
            return std::nullopt;
        inputs.push_back(static_cast<std::uint8_t>(input));
    }
    return inputs;
}

// The options and their help, one set per parse.
struct CommandLine {
    QCommandLineOption ports{QStringLiteral("ports"),
                             QStringLiteral("Colon-separated device paths; port N is the N-th "
                                            "(like METER_PORTS, and wins over it)."),
                             QStringLiteral("LIST")};
    QCommandLineOption device{QStringLiteral("device"),
                              QStringLiteral("The serial device of the board."),
                              QStringLiteral("PATH")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Port number (default 1), COMN of the meters."),
                            QStringLiteral("N")};
    QCommandLineOption inputs{
        QStringLiteral("inputs"),
        QStringLiteral("Inputs polled in turn (default 0,1,2,3), as quadmeter polls them."),
        QStringLiteral("LIST")};
    QCommandLineOption single{
        QStringLiteral("single"),
        QStringLiteral("Poll as unimeter does: one reading per period, no input named; the "
                       "board answers for the input picked last (by quadmeter, or --input).")};
    QCommandLineOption input{QStringLiteral("input"),
                             QStringLiteral("With --single: pick input N (0 to 3) once at "
                                            "connect, so that the record names it."),
                             QStringLiteral("N")};
    // The numbers in the help come from the named constants, so the text follows when they change.
    // Each arg call fills the lowest placeholder left, hence the order single, four-channel, reply
    // wait.
    QCommandLineOption period{
        QStringLiteral("period"),
        QStringLiteral("Milliseconds per request (default %1 with --single, else %2); 0: as "
                       "fast as the board answers, each request right after the last reading, "
                       "asked again when a reply is %3 ms late.")
            .arg(core::SingleChannelPollPeriod.count())
            .arg(core::FourChannelPollPeriod.count())
            .arg(RequestSchedule::ReplyWait.count()),
        QStringLiteral("MS")};
    QCommandLineOption reconnect{
        QStringLiteral("reconnect"),
        QStringLiteral("When the board goes away (unplugged, reset), say so and wait for its "
                       "device to come back, then go on appending to the same record.")};
    QCommandLineOption count{QStringLiteral("count"), QStringLiteral("End after N readings."),
                             QStringLiteral("N")};
    QCommandLineOption seconds{QStringLiteral("seconds"),
                               QStringLiteral("End after S seconds (fractions allowed)."),
                               QStringLiteral("S")};
    QCommandLineOption format{QStringLiteral("format"), QStringLiteral("csv (default) or jsonl."),
                              QStringLiteral("FORMAT")};
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("Append to FILE (with a CSV header when it is new "
                                             "or empty) instead of standard output."),
                              QStringLiteral("FILE")};
    QCommandLineOption summary{QStringLiteral("summary"),
                               QStringLiteral("Per input of a record: readings, first and last "
                                              "time, minimum, maximum and mean volts; then "
                                              "the gaps, when no reading came for much longer "
                                              "than the period."),
                               QStringLiteral("FILE")};
    QCommandLineOption plot{QStringLiteral("plot"),
                            QStringLiteral("Draw a record (CSV or JSON lines) into --output, a "
                                           "PNG or SVG picture, without a display."),
                            QStringLiteral("RECORD")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("With --plot: the picture's size (default 1200x600)."),
                            QStringLiteral("WxH")};
    QCommandLineOption from{QStringLiteral("from"),
                            QStringLiteral("With --plot: from this time (2026-03-01T10:00:00 or "
                                           "10:00, the record's local time)."),
                            QStringLiteral("TIME")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("With --plot: up to this time."),
                          QStringLiteral("TIME")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this text.")};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version.")};

    // The members are initialised before this body runs, so the option objects are ready to be
    // added. The parser lists them in the order added, which puts the publish options between
    // those for logging and those for summary and plot.
    explicit CommandLine(QCommandLineParser &parser)
    {
        parser.addOptions({ports, device, port, inputs, single, input, period, reconnect, count,
                           seconds, format, output});
        platform::mqtt::AddPublishOptions(parser);
        parser.addOptions({summary, plot, size, from, to, help, version});
    }
};

ParsedOptions refuse(const QString &why)
{
    return {std::nullopt, why};
}

ParsedOptions parsePlot(const QCommandLineParser &parser, const CommandLine &cl)
{
    // Listing what is allowed, not what is forbidden, makes a newly added option refused with
    // --plot until it is named here. With --plot a.csv --period 50 the loop answers "--plot takes
    // no --period".
    const QStringList allowed{QStringLiteral("plot"), QStringLiteral("output"),
                              QStringLiteral("size"), QStringLiteral("inputs"),
                              QStringLiteral("from"), QStringLiteral("to")};
    for (const QString &name : parser.optionNames())
        if (!allowed.contains(name))
            return refuse(QStringLiteral("--plot takes no --%1").arg(name));
    LogOptions o;
    o.action = LogOptions::Action::Plot;
    o.plot.record = parser.value(cl.plot);
    o.plot.output = parser.value(cl.output);
    if (o.plot.record.isEmpty())
        return refuse(QStringLiteral("--plot needs a record"));
    if (!trend::PictureFormatOf(o.plot.output))
        return refuse(QStringLiteral("--plot needs --output FILE ending in .png or .svg"));
    if (parser.isSet(cl.size)) {
        const auto size = trend::ParsePictureSize(parser.value(cl.size));
        if (!size)
            return refuse(QStringLiteral("--size needs WIDTHxHEIGHT, 100 to 10000 each: '%1'")
                              .arg(parser.value(cl.size)));
        o.plot.size = *size;
    }
    if (parser.isSet(cl.inputs)) {
        const auto inputs = parseInputs(parser.value(cl.inputs));
        if (!inputs)
            return refuse(QStringLiteral("--inputs needs distinct inputs 0 to 3, e.g. 0,2: '%1'")
                              .arg(parser.value(cl.inputs)));
        o.plot.selection.inputs.assign(inputs->begin(), inputs->end());
    }
    // Each pair ties an option to the field it fills, so --from and --to share one parse and one
    // message. The result is stored before it is tested; a text that gives no time ends in a
    // refusal, and the emptied field is never handed on.
    for (const auto &[option, time] :
         {std::pair{&cl.from, &o.plot.selection.from}, std::pair{&cl.to, &o.plot.selection.to}}) {
        if (!parser.isSet(*option))
            continue;
        *time = core::ParseWrittenTime(parser.value(*option).toStdString());
        if (!*time)
            return refuse(QStringLiteral("--%1 needs a time like 2026-03-01T10:00:00 or 10:00: "
                                         "'%2'")
                              .arg(option->names().constFirst(), parser.value(*option)));
    }
    return {o, {}};
}

} // namespace

// Tests whether a period was given, not whether it is nonzero: --period 0 returns 0 and so makes
// AsFastAsAnswered true, while an absent option falls to the default of the chosen poll.
std::chrono::milliseconds LogOptions::Period() const
{
    if (period)
        return *period;
    return single ? core::SingleChannelPollPeriod : core::FourChannelPollPeriod;
}

std::chrono::milliseconds LogOptions::TimePerReading() const
{
    if (!AsFastAsAnswered())
        return Period();
    // 0xFE, the low byte, 0xFF and the high byte; the four-channel poll adds its channel byte
    // and the pause the board takes to switch inputs.
    const int bytes = single ? 4 : 5;
    // Bytes times bits per byte, held as seconds, is the time at one bit per second; dividing by
    // the bit rate gives the real time. The change to microseconds comes before the division
    // because whole seconds would lose the fraction.
    auto time =
        std::chrono::microseconds(std::chrono::seconds(bytes) * line_protocol::BitsPerByte) /
        core::BitRate;
    if (!single)
        time += core::FourChannelExchange::ChannelPause;
    // 9.8 ms becomes 9 ms, and 0.7 ms would become 0; the lower bound of 1 ms keeps a zero from
    // reaching the queue size calculation in main.
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::floor<std::chrono::milliseconds>(time));
}

ParsedOptions ParseLogOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    const CommandLine cl(parser);
    // parse only reports failure, where process would print and end the program itself; main thus
    // keeps control of the message and the exit status. Unknown options and missing values stop
    // here.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'")
                          .arg(parser.positionalArguments().constFirst()));

    LogOptions o;
    // Help wins over the checks that follow: --help --count 0 shows the text, as the count has not
    // been looked at yet. An unknown option or a stray argument has already been refused above.
    if (parser.isSet(cl.help)) {
        o.action = LogOptions::Action::Help;
        return {o, {}};
    }
    if (parser.isSet(cl.version)) {
        o.action = LogOptions::Action::Version;
        return {o, {}};
    }
    if (parser.isSet(cl.summary)) {
        // optionNames lists an option once for each time it was given, so --summary a --summary b
        // is refused too, just like --summary a --format csv.
        if (parser.optionNames().size() > 1)
            return refuse(QStringLiteral("--summary takes no other option"));
        o.action = LogOptions::Action::Summary;
        o.summaryFile = parser.value(cl.summary);
        return {o, {}};
    }
    if (parser.isSet(cl.plot))
        return parsePlot(parser, cl);
    // --plot has returned by now, so these would otherwise be accepted and have no effect on a
    // logging run.
    for (const QCommandLineOption *plotOnly : {&cl.size, &cl.from, &cl.to})
        if (parser.isSet(*plotOnly))
            return refuse(
                QStringLiteral("--%1 goes with --plot").arg(plotOnly->names().constFirst()));
    // Pairs that contradict each other, such as --count 10 --seconds 5, are refused instead of
    // letting one win quietly. --port is paired with --device but not with --ports, since N counts
    // within that list. constLast takes the long name, which stands last where an option has two.
    for (const auto &[a, b] : {std::pair{&cl.ports, &cl.device}, std::pair{&cl.port, &cl.device},
                               std::pair{&cl.inputs, &cl.single}, std::pair{&cl.inputs, &cl.input},
                               std::pair{&cl.count, &cl.seconds}}) {
        if (parser.isSet(*a) && parser.isSet(*b))
            return refuse(QStringLiteral("--%1 and --%2 exclude each other")
                              .arg(a->names().constLast(), b->names().constLast()));
    }

    if (parser.isSet(cl.device)) {
        o.device = parser.value(cl.device);
        // An empty LogOptions::device means that no device was named, so an empty path is refused
        // here instead of passing for an absent option.
        if (o.device.isEmpty())
            return refuse(QStringLiteral("--device needs a path"));
    }
    if (parser.isSet(cl.ports))
        o.ports = parser.value(cl.ports);
    bool ok = true;
    if (parser.isSet(cl.port)) {
        o.port = parser.value(cl.port).toInt(&ok);
        if (!ok || o.port < 1)
            return refuse(
                QStringLiteral("--port needs a number from 1: '%1'").arg(parser.value(cl.port)));
    }
    // Set before --input is looked at, because that check reads o.single.
    o.single = parser.isSet(cl.single);
    if (parser.isSet(cl.input)) {
        if (!o.single)
            return refuse(QStringLiteral("--input goes with --single (the four-channel poll "
                                         "takes --inputs)"));
        const int input = parser.value(cl.input).toInt(&ok);
        if (!ok || input < 0 || input > 3)
            return refuse(
                QStringLiteral("--input needs an input 0 to 3: '%1'").arg(parser.value(cl.input)));
        o.input = static_cast<std::uint8_t>(input);
    }
    if (parser.isSet(cl.inputs)) {
        const auto inputs = parseInputs(parser.value(cl.inputs));
        if (!inputs)
            return refuse(QStringLiteral("--inputs needs distinct inputs 0 to 3, e.g. 0,2: '%1'")
                              .arg(parser.value(cl.inputs)));
        o.inputs = *inputs;
    }
    if (parser.isSet(cl.period)) {
        const long long ms = parser.value(cl.period).toLongLong(&ok);
        // 0 is let through on its own as the mode without a fixed pace; 1 to 9 and negative
        // numbers fail the lower bound, 10 to 3600000 pass.
        if (!ok || (ms != 0 && ms < ShortestPeriod.count()) || ms > LongestPeriod.count())
            return refuse(QStringLiteral("--period needs 0 or milliseconds from %1 to %2: '%3'")
                              .arg(ShortestPeriod.count())
                              .arg(LongestPeriod.count())
                              .arg(parser.value(cl.period)));
        o.period = std::chrono::milliseconds(ms);
    }
    o.reconnect = parser.isSet(cl.reconnect);
    if (parser.isSet(cl.count)) {
        const long long n = parser.value(cl.count).toLongLong(&ok);
        if (!ok || n < 1)
            return refuse(
                QStringLiteral("--count needs a number from 1: '%1'").arg(parser.value(cl.count)));
        o.count = n;
    }
    if (parser.isSet(cl.seconds)) {
        // QString::toDouble reads a full stop whatever the locale, as a script writes it.
        const double s = parser.value(cl.seconds).toDouble(&ok);
        if (!ok || !std::isfinite(s) || s <= 0 || s > LongestSeconds)
            return refuse(QStringLiteral("--seconds needs a time above 0, up to a year: '%1'")
                              .arg(parser.value(cl.seconds)));
        // Rounded, not cut, because a decimal fraction is seldom exact in binary: 1.005 times 1000
        // comes out just below 1005 and would be cut to 1004.
        o.duration = std::chrono::milliseconds(std::llround(s * 1000.0));
        // A time under half a millisecond, such as 0.0004 s, rounds to 0 ms although it passed the
        // test above 0; it becomes the shortest duration that can be held.
        if (o.duration->count() == 0)
            o.duration = std::chrono::milliseconds(1);
    }
    if (parser.isSet(cl.format)) {
        const QString format = parser.value(cl.format);
        if (format == QLatin1String("csv"))
            o.format = core::RecordFormat::Csv;
        else if (format == QLatin1String("jsonl"))
            o.format = core::RecordFormat::Jsonl;
        else
            return refuse(QStringLiteral("--format is csv or jsonl: '%1'").arg(format));
    }
    if (parser.isSet(cl.output)) {
        o.output = parser.value(cl.output);
        // log takes an empty output for standard output, so --output "" would send the record
        // there unasked if it were accepted.
        if (o.output.isEmpty())
            return refuse(QStringLiteral("--output needs a file"));
    }
    // Last: it reads the password file, which only a command line good so far deserves.
    const platform::mqtt::PublishOptionsRead publish = platform::mqtt::ReadPublishOptions(parser);
    if (!publish.error.isEmpty())
        return refuse(publish.error);
    o.publish = publish.options;
    return {o, {}};
}

// Joins three parts: a usage text written by hand, the option list made by the parser, and the
// exit statuses. Only the middle follows CommandLine by itself; the usage lines, the numbers of
// ExitStatus and the waiting times quoted in the text have to be kept in step by hand.
QString HelpText()
{
    QCommandLineParser parser;
    const CommandLine cl(parser);
    // Qt's text opens with a usage line of its own; the part before "Options:" is cut off below so
    // that only the handwritten one shows. Were the heading not found, indexOf would give -1 and
    // the whole text would appear.
    const QString options = parser.helpText();
    return QStringLiteral(
               "Usage: meterlog [--ports LIST | --device PATH] [--port N]\n"
               "                [--inputs 0,1,2,3 | --single [--input N]]\n"
               "                [--period MS] [--reconnect] [--count N | --seconds S]\n"
               "                [--format csv|jsonl] [--output FILE]\n"
               "                [--publish URL [--qos 0|1] [--ca-file FILE] [--password-file "
               "FILE]\n"
               "                 [--announce homeassistant]]\n"
               "       meterlog --summary FILE\n"
               "       meterlog --plot RECORD --output FILE.png|FILE.svg [--size WxH] [--inputs "
               "LIST]\n"
               "                [--from TIME] [--to TIME]\n\n"
               "Records the readings of a meter board, one line each: local time, input, reading "
               "and volts,\nwith a full stop as decimal separator. The board is polled as the "
               "meters poll it. Ends after\n--count readings or --seconds, or on SIGINT/SIGTERM, "
               "always after a whole line.\n"
               "A request never overtakes an unanswered one; a reply missing after two periods "
               "of silence\n(0.1 to 1 s) is taken as lost and asked for again.\n"
               "With --reconnect a board that goes away ends nothing: meterlog waits for its "
               "device path\nto come back and appends to the same record; --summary then lists "
               "the gaps.\n"
               "With --publish each reading also goes to an MQTT broker, its JSON line as "
               "--format jsonl\nwrites it, on prefix/A0..prefix/A3 (prefix/reading with --single "
               "and no --input); prefix/status\nis retained: online, or offline after the end. "
               "The record is written whatever the broker\ndoes; while it is away readings wait "
               "(ten minutes' worth) and go out in order. The password\ncomes from "
               "--password-file or METER_MQTT_PASSWORD, never from the command line. With "
               "--announce\nhomeassistant Home Assistant's discovery finds each input "
               "published.\n"
               "--plot draws a record as the meters' trend window does: volts against local time, "
               "one line\nper input, titled with the record's name.\n\n") +
           options.mid(options.indexOf(QLatin1String("Options:"))) +
           QStringLiteral(
               "\nExit status: 0 done, 2 wrong command line, 3 port not opened, "
               "4 device lost,\n5 record not written (or, with --summary and --plot, not "
               "read or nothing to draw),\n6 no reading recorded (or, with --summary, "
               "none in the file),\n7 the MQTT broker refused the login,\n8 done, but not every "
               "reading reached the MQTT broker (dropped while it was away,\nor still waiting at "
               "the end; the record holds them all).\n");
}

} // namespace meterlog
