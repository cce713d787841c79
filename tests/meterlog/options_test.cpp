/*
 * Runs command lines through ParseLogOptions and checks what comes back: either filled options or
 * an error text. A local helper supplies the program name, so a test lists just the arguments a
 * user would type. Accepted lines are checked field by field and through the values derived from
 * them, such as Period() and TimePerReading(). Refused lines must leave the options empty and give
 * an exact message. The tests share no state and can run in any order.
 */
#include "meterlog/options.h"

#include <gtest/gtest.h>

namespace
{

using meterlog::LogOptions;
using namespace std::chrono_literals;

// Takes the list by value, so prepending changes a copy and not the caller's list. parse({})
// stands for the program started with no arguments at all.
meterlog::ParsedOptions parse(QStringList args)
{
    // The parser gets a list shaped like QCoreApplication::arguments(), with the program name
    // first. Without this entry the first real argument would sit in that place.
    args.prepend(QStringLiteral("meterlog"));
    return meterlog::ParseLogOptions(args);
}

// Defaults: quadmeter's poll of all four inputs at 50 ms, unimeter's at 100 ms, CSV to standard
// output, no end but a signal.
TEST(MeterlogOptions, DefaultsFollowTheMeters)
{
    const auto four = parse({});
    // ASSERT and not EXPECT: the lines below dereference options, which is undefined when it is
    // empty. The streamed error shows why a line was refused.
    ASSERT_TRUE(four.options) << four.error.toStdString();
    EXPECT_EQ(four.options->action, LogOptions::Action::Log);
    EXPECT_EQ(four.options->Period(), 50ms);
    EXPECT_EQ(four.options->inputs, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(four.options->port, 1);
    // One check covers three unset fields, so a failure does not tell which of them was set.
    EXPECT_FALSE(four.options->count || four.options->duration || four.options->ports);
    EXPECT_EQ(four.options->format, core::RecordFormat::Csv);
    EXPECT_TRUE(four.options->output.isEmpty());

    // Mixes the "--name=value" and "--name value" forms, and both must work. The fraction of a
    // second has to survive the conversion: 2.5 s becomes 2500 ms, not 2000.
    const auto single = parse({"--single", "--seconds=2.5", "--format", "jsonl"});
    ASSERT_TRUE(single.options) << single.error.toStdString();
    EXPECT_EQ(single.options->Period(), 100ms);
    EXPECT_EQ(single.options->duration, 2500ms);
    EXPECT_EQ(single.options->format, core::RecordFormat::Jsonl);

    // The inputs stay in the order typed, 3 before 1, so sorting them would fail here. The
    // colon-separated ports come through as one unsplit string.
    const auto chosen = parse({"--ports", "/dev/a:/dev/b", "--port", "2", "--inputs", "3,1",
                               "--period", "250", "--count", "7", "--output", "run.csv"});
    ASSERT_TRUE(chosen.options) << chosen.error.toStdString();
    EXPECT_EQ(chosen.options->ports, QStringLiteral("/dev/a:/dev/b"));
    EXPECT_EQ(chosen.options->port, 2);
    EXPECT_EQ(chosen.options->inputs, (std::vector<std::uint8_t>{3, 1}));
    EXPECT_EQ(chosen.options->Period(), 250ms);
    EXPECT_EQ(chosen.options->count, 7);
    EXPECT_EQ(chosen.options->output, QStringLiteral("run.csv"));

    EXPECT_FALSE(four.options->AsFastAsAnswered());
    EXPECT_FALSE(four.options->reconnect);
    // 0 is no longer "the default": it asks for a request right after each reading.
    const auto fast = parse({"--period", "0", "--reconnect"});
    ASSERT_TRUE(fast.options) << fast.error.toStdString();
    EXPECT_EQ(fast.options->Period(), 0ms);
    EXPECT_TRUE(fast.options->AsFastAsAnswered());
    EXPECT_TRUE(fast.options->reconnect);

    // --summary stands alone here because it is refused beside another option, as the
    // SummaryWithOthers case below shows.
    const auto summary = parse({"--summary", "run.csv"});
    ASSERT_TRUE(summary.options);
    EXPECT_EQ(summary.options->action, LogOptions::Action::Summary);
    EXPECT_EQ(summary.options->summaryFile, QStringLiteral("run.csv"));

    // The single-channel poll names no input unless one is picked at connect.
    EXPECT_FALSE(single.options->input);
    const auto picked = parse({"--single", "--input", "2"});
    ASSERT_TRUE(picked.options) << picked.error.toStdString();
    EXPECT_EQ(picked.options->input, 2);
}

// The time a reading takes as a rule sizes the queue of readings waiting for the broker: the
// period, or at period 0 what the line allows (4 bytes single, 5 and the 5 ms pause in turn).
TEST(MeterlogOptions, TimePerReadingIsThePeriodOrTheLinesPace)
{
    // The periods of 0 work out at about 1 ms a byte: 4 bytes give 4 ms with --single, while 5
    // bytes plus the 5 ms pause give 10 ms in turn. With a period above 0 the result is that
    // period, as 250 gives 250 ms.
    const struct {
        QStringList args;
        std::chrono::milliseconds time;
    } cases[] = {
        {{}, 50ms},
        {{"--single"}, 100ms},
        {{"--period", "250"}, 250ms},
        {{"--single", "--period", "0"}, 4ms},
        {{"--period", "0"}, 10ms},
    };
    for (const auto &c : cases) {
        const auto parsed = parse(c.args);
        // A failed ASSERT leaves the whole test, so the remaining rows and the publish checks
        // after the loop would not run. The joined arguments label the row; for the first row that
        // label is empty.
        ASSERT_TRUE(parsed.options) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.options->TimePerReading(), c.time) << c.args.join(' ').toStdString();
    }

    EXPECT_FALSE(parse({}).options->publish);
    const auto publishing =
        parse({"--publish", "mqtts://bench3@pi.local/lab/bench3", "--qos", "0"});
    ASSERT_TRUE(publishing.options) << publishing.error.toStdString();
    // publish is a second optional inside the options and needs its own check before it is
    // dereferenced.
    ASSERT_TRUE(publishing.options->publish);
    // The URL was given without a port, and Text() shows 8883, the standard port for MQTT over
    // TLS. The user name and the path must come back unchanged.
    EXPECT_EQ(publishing.options->publish->broker.Text(),
              QStringLiteral("mqtts://bench3@pi.local:8883/lab/bench3"));
    EXPECT_EQ(publishing.options->publish->qos, 0);
}

// Help and version, each with its short and long name, as every program of the meters answers.
TEST(MeterlogOptions, HelpAndVersionByEitherName)
{
    for (const char *name : {"-h", "--help"}) {
        const auto parsed = parse({name});
        ASSERT_TRUE(parsed.options) << name;
        EXPECT_EQ(parsed.options->action, LogOptions::Action::Help) << name;
    }
    for (const char *name : {"-v", "--version"}) {
        const auto parsed = parse({name});
        ASSERT_TRUE(parsed.options) << name;
        EXPECT_EQ(parsed.options->action, LogOptions::Action::Version) << name;
    }
    // Looks for fragments only, so the rest of the help can be reworded freely. Within a fragment
    // the spacing counts too, as in "-h, --help".
    const QString help = meterlog::HelpText();
    for (const char *shown : {"-h, --help", "-v, --version", "--input <N>", "6 no reading",
                              "--publish <URL>", "--password-file <FILE>", "7 the MQTT broker"})
        EXPECT_TRUE(help.contains(QLatin1String(shown))) << shown;
}

// One refused command line. The name only labels a failure, and args leaves out the program name
// because parse() adds it.
struct RefusedCase {
    const char *name;
    QStringList args;
    const char *reason; // what the user reads
};

// Each refused with its own reason, never half-understood.
TEST(MeterlogOptions, RefusesWhatItCannotDo)
{
    // Messages are compared whole, so rewording one means changing its row here. Those for an
    // unknown option, a missing value and an unexpected value have the wording of Qt's
    // QCommandLineParser. Several rows probe the edge of a rule: a period of 5 falls in the gap
    // between the permitted 0 and the minimum of 10, input 4 is one past the last, and an empty
    // --device value is reported rather than treated as absent.
    const RefusedCase cases[] = {
        {"UnknownOption", {"--bogus"}, "Unknown option 'bogus'."},
        {"StrayArgument", {"run.csv"}, "unexpected argument 'run.csv'"},
        {"PortsAndDevice",
         {"--ports", "/dev/a", "--device", "/dev/b"},
         "--ports and --device exclude each other"},
        {"PortWithDevice",
         {"--device", "/dev/b", "--port", "2"},
         "--port and --device exclude each other"},
        {"InputsAndSingle",
         {"--inputs", "0", "--single"},
         "--inputs and --single exclude each other"},
        {"InputsAndInput",
         {"--inputs", "0", "--input", "1"},
         "--inputs and --input exclude each other"},
        {"InputWithoutSingle",
         {"--input", "1"},
         "--input goes with --single (the four-channel poll takes --inputs)"},
        {"InputOutOfRange", {"--single", "--input", "4"}, "--input needs an input 0 to 3: '4'"},
        {"InputNotANumber", {"--single", "--input", "A2"}, "--input needs an input 0 to 3: 'A2'"},
        {"CountAndSeconds",
         {"--count", "3", "--seconds", "3"},
         "--count and --seconds exclude each other"},
        {"DeviceEmpty", {"--device", ""}, "--device needs a path"},
        {"PortZero", {"--port", "0"}, "--port needs a number from 1: '0'"},
        {"InputsOutOfRange",
         {"--inputs", "0,4"},
         "--inputs needs distinct inputs 0 to 3, e.g. 0,2: '0,4'"},
        {"InputTwice",
         {"--inputs", "1,1"},
         "--inputs needs distinct inputs 0 to 3, e.g. 0,2: '1,1'"},
        {"InputsEmpty", {"--inputs", ""}, "--inputs needs distinct inputs 0 to 3, e.g. 0,2: ''"},
        {"PeriodTooShort",
         {"--period", "5"},
         "--period needs 0 or milliseconds from 10 to 3600000: '5'"},
        {"PeriodNegative",
         {"--period", "-1"},
         "--period needs 0 or milliseconds from 10 to 3600000: '-1'"},
        {"PeriodNotANumber",
         {"--period", "fast"},
         "--period needs 0 or milliseconds from 10 to 3600000: 'fast'"},
        {"CountZero", {"--count", "0"}, "--count needs a number from 1: '0'"},
        {"SecondsNegative",
         {"--seconds", "-1"},
         "--seconds needs a time above 0, up to a year: '-1'"},
        {"SecondsWithComma",
         {"--seconds", "1,5"},
         "--seconds needs a time above 0, up to a year: '1,5'"},
        {"SecondsNotFinite",
         {"--seconds", "inf"},
         "--seconds needs a time above 0, up to a year: 'inf'"},
        {"FormatUnknown", {"--format", "xml"}, "--format is csv or jsonl: 'xml'"},
        {"OutputEmpty", {"--output", ""}, "--output needs a file"},
        {"ValueMissing", {"--count"}, "Missing value after '--count'."},
        {"SummaryWithOthers",
         {"--summary", "run.csv", "--single"},
         "--summary takes no other option"},
        {"ReconnectTakesNoValue", {"--reconnect=yes"}, "Unexpected value after '--reconnect'."},
    };
    for (const RefusedCase &c : cases) {
        const auto parsed = parse(c.args);
        // EXPECT lets the loop go on, so one run reports every failing row. That is possible
        // because options is never dereferenced here.
        EXPECT_FALSE(parsed.options) << c.name;
        // With a std::string on one side the comparison is by text; two C strings would be
        // compared by address.
        EXPECT_EQ(parsed.error.toStdString(), c.reason) << c.name;
    }
}

} // namespace
