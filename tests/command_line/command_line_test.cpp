/*
 * Runs the meters' command-line parser on lists of arguments and checks the outcome it returns,
 * without starting a window or a process. Three tables cover the kinds of result: a run with its
 * options, an exit with a text and a status, and a run or exit decided by the publishing options.
 * Their rows go through parse(), which adds the program name and passes on the password variable.
 * Plain tests at the end check the choice of language from the user's list and the removal of Qt's
 * own options.
 */
#include "shell/command_line.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::CommandLineOutcome;
using platform::Language;
using platform::ParseCommandLine;

namespace
{

// The version and the topic prefix turn up again in the texts EndsAtOnce expects, which shows that
// the parser takes them from this structure: --version must print "unimeter 9.8.7" and --help must
// contain "prefix/meter".
const platform::ProgramInfo Program{QStringLiteral("unimeter"), QStringLiteral("A meter."),
                                    QStringLiteral("9.8.7"), QStringLiteral("prefix/meter")};

// The value of the password variable is handed in as an argument, nullopt meaning that it is not
// set, so a row can choose it without touching the environment of the test process.
CommandLineOutcome parse(QStringList args,
                         const std::optional<QByteArray> &environmentPassword = std::nullopt)
{
    // The first element is the program name, as in argv, so that the first real argument is not
    // taken for it. args is a copy, and the caller's row stays as it was.
    args.prepend(QStringLiteral("unimeter"));
    return ParseCommandLine(args, Program, environmentPassword);
}

struct RunCase {
    const char *name;
    QStringList args;
    QString ports; // null: not given
    std::optional<int> connect;
    QString record;
    bool trend = false;
    std::optional<Language> language = std::nullopt;
};

class RunsWindow : public testing::TestWithParam<RunCase>
{
};

TEST_P(RunsWindow, WithTheseOptions)
{
    const RunCase &c = GetParam();
    const CommandLineOutcome o = parse(c.args);
    ASSERT_EQ(o.action, CommandLineOutcome::Action::Run) << o.error.toStdString();
    EXPECT_EQ(o.options.ports, c.ports);
    // QString compares a null and an empty string as equal, so the line above cannot tell
    // "--ports=" from no --ports at all; the null test does.
    EXPECT_EQ(o.options.ports.isNull(), c.ports.isNull());
    EXPECT_EQ(o.options.connect, c.connect);
    EXPECT_EQ(o.options.record, c.record);
    EXPECT_EQ(o.options.trend, c.trend);
    EXPECT_EQ(o.options.language, c.language);
    EXPECT_TRUE(o.output.isEmpty());
    EXPECT_TRUE(o.error.isEmpty());
}

// A bare --connect means port 1 and does not take the argument after it, so "--connect --ports /x"
// still reads its port list; another number has to be joined with an equals sign. The lambda at
// the end makes the row's name part of the test's name, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RunsWindow,
    testing::Values(
        RunCase{"NoOptionsIsTodaysStart", {}, QString(), std::nullopt, {}},
        RunCase{"PortsList", {"--ports", "/dev/a:/tmp/b"}, "/dev/a:/tmp/b", std::nullopt, {}},
        RunCase{"PortsWithEquals", {"--ports=/dev/a"}, "/dev/a", std::nullopt, {}},
        RunCase{"EmptyPortsIsGiven", {"--ports="}, "", std::nullopt, {}},
        RunCase{"BareConnectMeansPortOne", {"--connect"}, QString(), 1, {}},
        RunCase{"ConnectToNine", {"--connect=9"}, QString(), 9, {}},
        RunCase{"ConnectBeforePorts", {"--connect", "--ports", "/x"}, "/x", 1, {}},
        RunCase{"RecordFile", {"--record", "out.csv"}, QString(), std::nullopt, "out.csv"},
        RunCase{"EverythingTogether",
                {"--record=r.csv", "--connect=2", "--ports=/p1:/p2"},
                "/p1:/p2",
                2,
                "r.csv"},
        RunCase{"Trend", {"--trend"}, QString(), std::nullopt, {}, true},
        RunCase{"English", {"--lang", "en"}, QString(), std::nullopt, {}, false, Language::English},
        RunCase{"SpanishWithEquals",
                {"--lang=es"},
                QString(),
                std::nullopt,
                {},
                false,
                Language::Spanish},
        RunCase{"TrendRecordingInEnglish",
                {"--lang=en", "--trend", "--record", "r.csv", "--connect"},
                QString(),
                1,
                "r.csv",
                true,
                Language::English}),
    [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

struct ExitCase {
    const char *name;
    QStringList args;
    int exitCode;
    const char *stdoutHas; // nullptr: nothing on standard output
    const char *stderrHas; // nullptr: nothing on standard error
};

class EndsAtOnce : public testing::TestWithParam<ExitCase>
{
};

TEST_P(EndsAtOnce, WithThisText)
{
    const ExitCase &c = GetParam();
    const CommandLineOutcome o = parse(c.args);
    ASSERT_EQ(o.action, CommandLineOutcome::Action::Exit);
    EXPECT_EQ(o.exitCode, c.exitCode);
    // A row gives a text for one stream and null for the other, and null demands silence there:
    // help must not reach standard error, nor a mistake standard output.
    if (c.stdoutHas)
        EXPECT_TRUE(o.output.contains(QLatin1String(c.stdoutHas))) << o.output.toStdString();
    else
        EXPECT_TRUE(o.output.isEmpty()) << o.output.toStdString();
    if (c.stderrHas) {
        EXPECT_TRUE(o.error.contains(QLatin1String(c.stderrHas))) << o.error.toStdString();
        EXPECT_TRUE(o.error.startsWith(QLatin1String("unimeter: "))) << o.error.toStdString();
    } else {
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    }
}

// Help and version end with status 0, mistakes with 2. For --connect, 0 and 10 are the nearest
// numbers outside the range 1 to 9. "--connect 2" fails because the optional value is read after
// an equals sign, which leaves the 2 as a stray argument. In MistakeWinsOverHelp the help request
// comes first on the line and the mistake still decides.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, EndsAtOnce,
    testing::Values(
        ExitCase{"Version", {"--version"}, 0, "unimeter 9.8.7\n", nullptr},
        ExitCase{"HelpShowsOptionalConnectValue", {"--help"}, 0, "--connect[=N]", nullptr},
        ExitCase{"HelpNamesRecord", {"-h"}, 0, "--record <FILE>", nullptr},
        ExitCase{"HelpNamesProgram", {"--help"}, 0, "Usage: unimeter", nullptr},
        ExitCase{"UnknownOption", {"--bogus"}, 2, nullptr, "Unknown option 'bogus'"},
        ExitCase{"StrayArgument", {"COM1"}, 2, nullptr, "unexpected argument 'COM1'"},
        ExitCase{"PortsWithoutList", {"--ports"}, 2, nullptr, "Missing value"},
        ExitCase{"ConnectZero", {"--connect=0"}, 2, nullptr, "from 1 to 9"},
        ExitCase{"ConnectTen", {"--connect=10"}, 2, nullptr, "from 1 to 9"},
        ExitCase{"ConnectNotANumber", {"--connect=COM1"}, 2, nullptr, "from 1 to 9"},
        ExitCase{"ConnectSpaceValueIsAStrayArgument",
                 {"--connect", "2"},
                 2,
                 nullptr,
                 "unexpected argument '2'"},
        ExitCase{"RecordEmpty", {"--record="}, 2, nullptr, "--record needs a file name"},
        ExitCase{"HelpNamesTrend", {"--help"}, 0, "--trend", nullptr},
        ExitCase{"HelpNamesLanguages", {"--help"}, 0, "--lang <es|en>", nullptr},
        ExitCase{"LanguageNotOurs", {"--lang=fr"}, 2, nullptr, "--lang takes es or en, not 'fr'"},
        ExitCase{"LanguageIsCaseExact", {"--lang=EN"}, 2, nullptr, "not 'EN'"},
        ExitCase{"LanguageWithoutValue", {"--lang"}, 2, nullptr, "Missing value"},
        ExitCase{"MistakeWinsOverHelp", {"--help", "--bogus"}, 2, nullptr, "bogus"},
        ExitCase{"HelpNamesPublishing", {"--help"}, 0, "--publish <URL>", nullptr},
        ExitCase{"HelpNamesTheProgramsTopics", {"--help"}, 0, "prefix/meter", nullptr},
        ExitCase{"HelpNamesPasswordFile", {"--help"}, 0, "--password-file <FILE>", nullptr},
        ExitCase{"HelpNamesPasswordVariable", {"--help"}, 0, "METER_MQTT_PASSWORD", nullptr}),
    [](const testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

// A row is read in one of three ways: with mistake set, the parser must exit; with neither mistake
// nor broker, it must run without publishing; with broker, it must run and publish with the QoS
// and password given here.
struct PublishCase {
    const char *name;
    // "@dir" is replaced as well, by the temporary directory, so "@dir/none" names a file that
    // does not exist.
    QStringList args; // "@password": a file holding "s3cret" and a line break
    std::optional<QByteArray> environment = std::nullopt; // METER_MQTT_PASSWORD
    // A mistake: what the line on standard error says (the program ends with status 2).
    const char *mistake = nullptr;
    // Run: the broker as the window uses it, the QoS and the password; nullptr: no publishing.
    const char *broker = nullptr;
    int qos = 1;
    std::optional<QByteArray> password = std::nullopt;
};

// gtest finds this by argument-dependent lookup when it prints the parameter; without it a failure
// would show the bytes of the structure.
void PrintTo(const PublishCase &c, std::ostream *os)
{
    *os << c.name;
}

class Publishing : public testing::TestWithParam<PublishCase>
{
};

// --publish and its companions are read with the rest of the command line, so a bad one ends
// the program before any window, and the password is never said back.
TEST_P(Publishing, IsReadWithTheCommandLine)
{
    const PublishCase &c = GetParam();
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    {
        // The inner scope closes the file, which flushes the write, before the parser opens it.
        // The line break at its end is not part of the password: rows expect "s3cret" without it.
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("s3cret\n");
    }
    QStringList args = c.args;
    // The replacement works inside the strings, which is what turns "@dir/none" into a full path.
    // The "@h" after a user name in a URL matches neither mark and stays.
    args.replaceInStrings(QStringLiteral("@dir"), dir.path());
    args.replaceInStrings(QStringLiteral("@password"), passwordFile);
    const CommandLineOutcome o = parse(args, c.environment);

    // Checked ahead of the branches so that it holds for mistakes as well as for runs.
    EXPECT_FALSE(o.error.contains(QLatin1String("s3cret"))) << o.error.toStdString();
    EXPECT_TRUE(o.output.isEmpty()) << o.output.toStdString();
    if (c.mistake) {
        ASSERT_EQ(o.action, CommandLineOutcome::Action::Exit);
        EXPECT_EQ(o.exitCode, 2);
        // Just the beginning is compared, since what follows can vary, such as the path after
        // "cannot read the password file ".
        EXPECT_TRUE(o.error.startsWith(QStringLiteral("unimeter: ") + QLatin1String(c.mistake)))
            << o.error.toStdString();
        return;
    }
    ASSERT_EQ(o.action, CommandLineOutcome::Action::Run) << o.error.toStdString();
    if (!c.broker) {
        EXPECT_FALSE(o.options.publish);
        return;
    }
    // Stops the test when there is nothing to publish, because the lines below reach through
    // publish.
    ASSERT_TRUE(o.options.publish);
    EXPECT_EQ(o.options.publish->broker.Text().toStdString(), c.broker);
    EXPECT_EQ(o.options.publish->qos, c.qos);
    EXPECT_EQ(o.options.publish->password, c.password);
}

// The broker text shows what the parser fills in: port 1883 for mqtt and 8883 for mqtts, while a
// port in the URL, such as 1884, is kept. A password file beats the variable. Without a user name
// in the URL the variable is quietly left out, but a password file is a mistake.
// CaFileForPlainBroker names a file that exists, so the complaint has to be about the mqtt scheme.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Publishing,
    testing::Values(
        PublishCase{"NotAskedFor", {}},
        PublishCase{"VariableAloneAsksForNothing", {}, QByteArray("s3cret")},
        PublishCase{"BrokerWithDefaults",
                    {"--publish", "mqtt://pi.local/lab/bench3"},
                    std::nullopt,
                    nullptr,
                    "mqtt://pi.local:1883/lab/bench3"},
        PublishCase{"QosZeroBesideOtherOptions",
                    {"--connect", "--publish=mqtt://h:1884/p", "--qos=0", "--record", "r.csv"},
                    std::nullopt,
                    nullptr,
                    "mqtt://h:1884/p",
                    0},
        PublishCase{"PasswordFromFile",
                    {"--publish", "mqtt://ana@h/p", "--password-file", "@password"},
                    std::nullopt,
                    nullptr,
                    "mqtt://ana@h:1883/p",
                    1,
                    QByteArray("s3cret")},
        PublishCase{"PasswordFromVariable",
                    {"--publish", "mqtt://ana@h/p"},
                    QByteArray("fromenv"),
                    nullptr,
                    "mqtt://ana@h:1883/p",
                    1,
                    QByteArray("fromenv")},
        PublishCase{"FileWinsOverVariable",
                    {"--publish", "mqtt://ana@h/p", "--password-file", "@password"},
                    QByteArray("fromenv"),
                    nullptr,
                    "mqtt://ana@h:1883/p",
                    1,
                    QByteArray("s3cret")},
        PublishCase{"VariableUnusedWithoutUser",
                    {"--publish", "mqtts://h/p"},
                    QByteArray("fromenv"),
                    nullptr,
                    "mqtts://h:8883/p"},
        PublishCase{"UrlNotMqtt", {"--publish", "http://h/p"}, std::nullopt, "--publish: "},
        PublishCase{"UrlWithoutPrefix", {"--publish", "mqtt://h"}, std::nullopt, "--publish: "},
        PublishCase{"QosTwo",
                    {"--publish", "mqtt://h/p", "--qos", "2"},
                    std::nullopt,
                    "--qos must be 0 or 1"},
        PublishCase{"QosWithoutPublish", {"--qos", "0"}, std::nullopt, "--qos goes with --publish"},
        PublishCase{"PasswordFileMissing",
                    {"--publish", "mqtt://ana@h/p", "--password-file", "@dir/none"},
                    std::nullopt,
                    "cannot read the password file "},
        PublishCase{"PasswordWithoutUser",
                    {"--publish", "mqtt://h/p", "--password-file", "@password"},
                    std::nullopt,
                    "a password needs a user name in the URL"},
        PublishCase{"CaFileForPlainBroker",
                    {"--publish", "mqtt://h/p", "--ca-file", "@password"},
                    std::nullopt,
                    "--ca-file is for mqtts:// brokers"}),
    [](const testing::TestParamInfo<PublishCase> &info) { return std::string(info.param.name); });

// The user's first language decides: English for any English, the windows' own Spanish for
// every other language and when none is known.
TEST(CommandLine, WindowLanguageFollowsTheUsersFirstLanguage)
{
    struct Case {
        const char *name;
        QStringList uiLanguages;
        Language expected;
    };
    // Position counts, not presence: with de-DE before en-US the second entry does not matter and
    // the answer is Spanish.
    const Case cases[] = {
        {"AmericanEnglish", {"en-US"}, Language::English},
        {"BritishFirst", {"en-GB", "es-ES"}, Language::English},
        {"BareEnglish", {"en"}, Language::English},
        {"Spanish", {"es-AR"}, Language::Spanish},
        {"GermanBeforeEnglish", {"de-DE", "en-US"}, Language::Spanish},
        {"CLocale", {"C"}, Language::Spanish},
        {"NoneKnown", {}, Language::Spanish},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::LanguageForUser(c.uiLanguages), c.expected) << c.name;
}

// meterlog's plots speak English like the rest of meterlog, unless the user speaks Spanish.
TEST(CommandLine, PlotLanguageIsEnglishUnlessTheUserSpeaksSpanish)
{
    const struct {
        const char *name;
        QStringList uiLanguages;
        Language expected;
    } cases[] = {
        {"Spanish", {"es-AR"}, Language::Spanish},
        {"SpanishBeforeEnglish", {"es-ES", "en-US"}, Language::Spanish},
        {"English", {"en-GB"}, Language::English},
        {"German", {"de-DE", "es-ES"}, Language::English},
        {"CLocale", {"C"}, Language::English},
        {"NoneKnown", {}, Language::English},
    };
    // The second argument is the answer for a first language that is neither of the two. With
    // English there, German, the C locale and an empty list give English, the opposite of the test
    // above, and es-ES in second place does not count.
    for (const auto &c : cases)
        EXPECT_EQ(platform::LanguageForUser(c.uiLanguages, Language::English), c.expected)
            << c.name;
}

TEST(CommandLine, WindowSystemOptionsAreLeftToQt)
{
    using platform::WithoutWindowSystemOptions;
    // None of these belongs to Qt, so the list must come back unchanged, program name and values
    // included.
    const QStringList ours{"unimeter", "--ports", "/x", "--connect=2"};
    EXPECT_EQ(WithoutWindowSystemOptions(ours), ours);
    // Qt's options go together with their values: "offscreen" and "x" must disappear too, or the
    // parser would meet them as unexpected arguments. --style=fusion carries its value with it and
    // -reverse has none, so nothing more is removed for those two.
    EXPECT_EQ(WithoutWindowSystemOptions({"unimeter", "-platform", "offscreen", "--help",
                                          "--style=fusion", "-reverse", "-qwindowtitle", "x"}),
              (QStringList{"unimeter", "--help"}));
    // A mistake stays a mistake, and what follows "--" is never taken for Qt's.
    EXPECT_EQ(WithoutWindowSystemOptions({"unimeter", "--bogus", "--", "-style"}),
              (QStringList{"unimeter", "--bogus", "--", "-style"}));
}

} // namespace
