#include "platform/shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>

using platform::CommandLineOutcome;
using platform::Language;
using platform::ParseCommandLine;

namespace
{

const platform::ProgramInfo Program{QStringLiteral("unimeter"), QStringLiteral("A meter."),
                                    QStringLiteral("9.8.7")};

CommandLineOutcome parse(QStringList args)
{
    args.prepend(QStringLiteral("unimeter"));
    return ParseCommandLine(args, Program);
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
    EXPECT_EQ(o.options.ports.isNull(), c.ports.isNull());
    EXPECT_EQ(o.options.connect, c.connect);
    EXPECT_EQ(o.options.record, c.record);
    EXPECT_EQ(o.options.trend, c.trend);
    EXPECT_EQ(o.options.language, c.language);
    EXPECT_TRUE(o.output.isEmpty());
    EXPECT_TRUE(o.error.isEmpty());
}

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
        ExitCase{"MistakeWinsOverHelp", {"--help", "--bogus"}, 2, nullptr, "bogus"}),
    [](const testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

// The user's first language decides: English for any English, the windows' own Spanish for
// every other language and when none is known.
TEST(CommandLine, WindowLanguageFollowsTheUsersFirstLanguage)
{
    struct Case {
        const char *name;
        QStringList uiLanguages;
        Language expected;
    };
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

TEST(CommandLine, WindowSystemOptionsAreLeftToQt)
{
    using platform::WithoutWindowSystemOptions;
    const QStringList ours{"unimeter", "--ports", "/x", "--connect=2"};
    EXPECT_EQ(WithoutWindowSystemOptions(ours), ours);
    EXPECT_EQ(WithoutWindowSystemOptions({"unimeter", "-platform", "offscreen", "--help",
                                          "--style=fusion", "-reverse", "-qwindowtitle", "x"}),
              (QStringList{"unimeter", "--help"}));
    // A mistake stays a mistake, and what follows "--" is never taken for Qt's.
    EXPECT_EQ(WithoutWindowSystemOptions({"unimeter", "--bogus", "--", "-style"}),
              (QStringList{"unimeter", "--bogus", "--", "-style"}));
}

} // namespace
