#include "meterlog/options.h"

#include <gtest/gtest.h>

namespace
{

using meterlog::LogOptions;
using namespace std::chrono_literals;

meterlog::ParsedOptions parse(QStringList args)
{
    args.prepend(QStringLiteral("meterlog"));
    return meterlog::ParseLogOptions(args);
}

// Defaults: quadmeter's poll of all four inputs at 50 ms, unimeter's at 100 ms, CSV to standard
// output, no end but a signal.
TEST(MeterlogOptions, DefaultsFollowTheMeters)
{
    const auto four = parse({});
    ASSERT_TRUE(four.options) << four.error.toStdString();
    EXPECT_EQ(four.options->action, LogOptions::Action::Log);
    EXPECT_EQ(four.options->Period(), 50ms);
    EXPECT_EQ(four.options->inputs, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(four.options->port, 1);
    EXPECT_FALSE(four.options->count || four.options->duration || four.options->ports);
    EXPECT_EQ(four.options->format, core::RecordFormat::Csv);
    EXPECT_TRUE(four.options->output.isEmpty());

    const auto single = parse({"--single", "--seconds=2.5", "--format", "jsonl"});
    ASSERT_TRUE(single.options) << single.error.toStdString();
    EXPECT_EQ(single.options->Period(), 100ms);
    EXPECT_EQ(single.options->duration, 2500ms);
    EXPECT_EQ(single.options->format, core::RecordFormat::Jsonl);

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

    const auto summary = parse({"--summary", "run.csv"});
    ASSERT_TRUE(summary.options);
    EXPECT_EQ(summary.options->action, LogOptions::Action::Summary);
    EXPECT_EQ(summary.options->summaryFile, QStringLiteral("run.csv"));
}

struct RefusedCase {
    const char *name;
    QStringList args;
};

// Each refused with a reason, never half-understood.
TEST(MeterlogOptions, RefusesWhatItCannotDo)
{
    const RefusedCase cases[] = {
        {"UnknownOption", {"--bogus"}},
        {"StrayArgument", {"run.csv"}},
        {"PortsAndDevice", {"--ports", "/dev/a", "--device", "/dev/b"}},
        {"PortWithDevice", {"--device", "/dev/b", "--port", "2"}},
        {"InputsAndSingle", {"--inputs", "0", "--single"}},
        {"CountAndSeconds", {"--count", "3", "--seconds", "3"}},
        {"PortZero", {"--port", "0"}},
        {"InputOutOfRange", {"--inputs", "0,4"}},
        {"InputTwice", {"--inputs", "1,1"}},
        {"InputsEmpty", {"--inputs", ""}},
        {"PeriodTooShort", {"--period", "5"}},
        {"PeriodNegative", {"--period", "-1"}},
        {"PeriodNotANumber", {"--period", "fast"}},
        {"CountZero", {"--count", "0"}},
        {"SecondsNegative", {"--seconds", "-1"}},
        {"SecondsWithComma", {"--seconds", "1,5"}},
        {"SecondsNotFinite", {"--seconds", "inf"}},
        {"FormatUnknown", {"--format", "xml"}},
        {"OutputEmpty", {"--output", ""}},
        {"ValueMissing", {"--count"}},
        {"SummaryWithOthers", {"--summary", "run.csv", "--single"}},
        {"ReconnectTakesNoValue", {"--reconnect=yes"}},
    };
    for (const RefusedCase &c : cases) {
        const auto parsed = parse(c.args);
        EXPECT_FALSE(parsed.options) << c.name;
        EXPECT_FALSE(parsed.error.isEmpty()) << c.name;
    }
}

} // namespace
