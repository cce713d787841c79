/*
 * Feeds real command lines through a QCommandLineParser and checks what comes back: options to
 * publish with, an error text, or neither. Most tests go through read(), which registers the
 * options, parses and then interprets them; the fixture adds real files in a temporary directory
 * for the options that name one. The two lab tests check which topic prefixes a publisher and a
 * listening lab may take. The rest needs no command line: the retry steps and their random spread,
 * the queue capacity for a given reading interval, and the topics and JSON of a reading.
 */
#include "publish/mqtt_publisher.h"
#include "publish/publish_options.h"
#include "publish/reading_message.h"
#include "publish/retry_delay.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;
using platform::mqtt::PublishOptionsRead;

namespace
{

// The options as a program with its own parser takes them.
PublishOptionsRead read(QStringList arguments, std::optional<QByteArray> environment = {})
{
    QCommandLineParser parser;
    // The options must be registered before parse(), which returns false for an option it does not
    // know.
    platform::mqtt::AddPublishOptions(parser);
    // QCommandLineParser takes the first element as the program's name and skips it. Without this,
    // "--publish" would be swallowed and its URL left behind as a positional argument.
    arguments.prepend(QStringLiteral("meterlog"));
    // parse() reports a failure through its result, where process() would end the whole test
    // program.
    EXPECT_TRUE(parser.parse(arguments)) << parser.errorText().toStdString();
    return platform::mqtt::ReadPublishOptions(parser, environment);
}

// Every test gets its own fixture object and so its own directory, which QTemporaryDir removes
// with its files at the end; names such as "pw" can be used again in another test.
class PublishOptions : public testing::Test
{
  protected:
    // Returns the full path of the written file. The QFile is local, so it is flushed and closed
    // on return and the options code then reads the whole content. Opening with WriteOnly
    // truncates: a name used twice in one test holds the later content.
    QString file(const char *name, const QByteArray &content)
    {
        const QString path = dir_.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir_;
};

// Neither options nor error is a result of its own: a caller that looks at the options alone
// cannot tell "not asked to publish" from "refused".
TEST_F(PublishOptions, AbsentMeansNoPublishing)
{
    const auto r = read({});
    EXPECT_FALSE(r.options);
    EXPECT_TRUE(r.error.isEmpty());
}

TEST_F(PublishOptions, DefaultsAreQosOneAndNoLogin)
{
    const auto r = read({"--publish", "mqtt://pi.local/lab/bench3"});
    // ASSERT, not EXPECT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(r.options) << r.error.toStdString();
    EXPECT_EQ(r.options->qos, 1);
    EXPECT_EQ(r.options->broker.prefix, QStringLiteral("lab/bench3"));
    EXPECT_FALSE(r.options->password);
    EXPECT_TRUE(r.options->caFile.isEmpty());
    EXPECT_FALSE(r.options->announceHomeAssistant);
}

TEST_F(PublishOptions, AnnounceToHomeAssistant)
{
    const auto r = read({"--publish", "mqtt://h/lab/b", "--announce", "homeassistant"});
    ASSERT_TRUE(r.options) << r.error.toStdString();
    EXPECT_TRUE(r.options->announceHomeAssistant);
}

TEST_F(PublishOptions, QosZeroAndCaFileForTls)
{
    const QString ca = file("ca.crt", "not checked here\n");
    // Also covers the "--name=value" spelling next to "--name value".
    const auto r = read({"--publish=mqtts://h/p", "--qos", "0", "--ca-file", ca});
    ASSERT_TRUE(r.options) << r.error.toStdString();
    EXPECT_EQ(r.options->qos, 0);
    EXPECT_EQ(r.options->caFile, ca);
}

// The file holds what an editor or `echo` leaves: one line break comes off, nothing else.
TEST_F(PublishOptions, PasswordFileLosesOneLineBreak)
{
    struct Case {
        const char *name;
        QByteArray content;
        QByteArray password;
    };
    // The name doubles as the file name, so no case reads another's content. "\r\n" counts as one
    // break and loses both bytes, while "\n\n" loses one and keeps the other as part of the
    // password.
    for (const Case &c : {Case{"Bare", "s3cret", "s3cret"}, Case{"Newline", "s3cret\n", "s3cret"},
                          Case{"WindowsNewline", "s3cret\r\n", "s3cret"},
                          Case{"OnlyOneBreak", "s3cret\n\n", "s3cret\n"},
                          Case{"SpacesKept", " s3 cret \n", " s3 cret "}}) {
        const QString path = file(c.name, c.content);
        const auto r = read({"--publish", "mqtt://bench@h/p", "--password-file", path});
        ASSERT_TRUE(r.options) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.options->password, c.password) << c.name;
    }
}

TEST_F(PublishOptions, PasswordFromEnvironmentUnlessAFileIsGiven)
{
    const auto fromEnvironment = read({"--publish", "mqtt://bench@h/p"}, QByteArray("envpass"));
    ASSERT_TRUE(fromEnvironment.options);
    EXPECT_EQ(fromEnvironment.options->password, QByteArray("envpass"));

    // With both sources present the file decides, and its trailing break is gone: "filepass\n"
    // gives "filepass".
    const QString path = file("pw", "filepass\n");
    const auto fileWins =
        read({"--publish", "mqtt://bench@h/p", "--password-file", path}, QByteArray("envpass"));
    ASSERT_TRUE(fileWins.options);
    EXPECT_EQ(fileWins.options->password, QByteArray("filepass"));

    // Without a user the variable is not for this broker: MQTT sends no password alone.
    const auto anonymous = read({"--publish", "mqtt://h/p"}, QByteArray("envpass"));
    // The unused variable is no error here, unlike a password file without a user, which is
    // refused as "needs a user name".
    ASSERT_TRUE(anonymous.options);
    EXPECT_FALSE(anonymous.options->password);
}

TEST_F(PublishOptions, MistakesAreRefusedWithAReason)
{
    // A word that no message would contain by chance, so finding it in an error means the file's
    // content leaked. The same file also serves as the CA file in two cases.
    const QString password = file("pw", "Zq9secretword\n");
    // Not zero bytes long: the password becomes empty once the one line break is taken off.
    const QString empty = file("empty", "\n");
    struct Case {
        const char *name;
        QStringList arguments;
        const char *reasonPart;
    };
    // The missing and the empty password file come with the user "u" in the URL; without it the
    // refusal for a password without a user could hide the one being tested.
    const Case cases[] = {
        {"QosWithoutPublish", {"--qos", "0"}, "--qos goes with --publish"},
        {"CaFileWithoutPublish", {"--ca-file", password}, "--ca-file goes with --publish"},
        {"PasswordFileWithoutPublish",
         {"--password-file", password},
         "--password-file goes with --publish"},
        {"BadUrl", {"--publish", "mqtt://h/#"}, "--publish: "},
        {"QosTwo", {"--publish", "mqtt://h/p", "--qos", "2"}, "0 or 1"},
        {"QosWord", {"--publish", "mqtt://h/p", "--qos", "one"}, "0 or 1"},
        {"CaFileForPlainMqtt", {"--publish", "mqtt://h/p", "--ca-file", password}, "mqtts://"},
        {"MissingCaFile",
         {"--publish", "mqtts://h/p", "--ca-file", dir_.filePath("none.crt")},
         "no such file"},
        {"MissingPasswordFile",
         {"--publish", "mqtt://u@h/p", "--password-file", dir_.filePath("none")},
         "no such file"},
        {"EmptyPasswordFile", {"--publish", "mqtt://u@h/p", "--password-file", empty}, "empty"},
        {"AnnounceWithoutPublish",
         {"--announce", "homeassistant"},
         "--announce goes with --publish"},
        {"AnnounceToSomethingElse",
         {"--publish", "mqtt://h/p", "--announce", "openhab"},
         "--announce takes homeassistant, not 'openhab'"},
        {"PasswordWithoutUser",
         {"--publish", "mqtt://h/p", "--password-file", password},
         "needs a user name"},
    };
    for (const Case &c : cases) {
        const auto r = read(c.arguments);
        EXPECT_FALSE(r.options) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reasonPart)))
            << c.name << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(QStringLiteral("Zq9secretword"))) << c.name;
    }
}

// Under lab/ a lab shows exactly one level a bench (meterlab's own broker listens there): a
// publisher's prefix that a lab can never show is refused at start with the dialog's reason.
// Other prefixes are other brokers' topics, as deep as their owners like.
TEST(PublishToALab, OneLevelABenchUnderLabAndAnyPrefixElsewhere)
{
    struct Case {
        const char *name;
        const char *url;
        const char *prefix;     // taken as this; nullptr: refused
        const char *reasonPart; // when refused
    };
    // The rule looks at the decoded text and at the first level: %2F counts as a slash and %C2%85
    // decodes to the control character U+0085, while "school/lab" and "laboratorio" are not under
    // lab/. LongestName and NameTooLong sit on either side of the 64-byte bound.
    const Case cases[] = {
        {"Bench", "mqtt://h/lab/bench3", "lab/bench3", nullptr},
        {"EscapedSpaceInTheName", "mqtt://h/lab/Puesto%20de%20Bego%C3%B1a", "lab/Puesto de Begoña",
         nullptr},
        {"LongestName",
         "mqtt://h/lab/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "lab/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", nullptr},
        {"DeepPrefixElsewhere", "mqtt://h/some/deep/prefix", "some/deep/prefix", nullptr},
        {"LabDeeperDown", "mqtt://h/school/lab/grupo/3", "school/lab/grupo/3", nullptr},
        {"AnotherLevelLikeLab", "mqtt://h/laboratorio/grupo/3", "laboratorio/grupo/3", nullptr},
        {"NameWithASlash", "mqtt://h/lab/grupo/3", nullptr, "cannot hold /, + or #"},
        {"NameWithAnEscapedSlash", "mqtt://h/lab/grupo%2F3", nullptr, "cannot hold /, + or #"},
        {"NoName", "mqtt://h/lab", nullptr, "the bench name is empty"},
        {"NoNameTrailingSlash", "mqtt://h/lab/", nullptr, "the bench name is empty"},
        {"NameTooLong",
         "mqtt://h/lab/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", nullptr,
         "too long (64 bytes at most)"},
        {"NameWithAControlCharacter", "mqtt://h/lab/a%C2%85b", nullptr, "control characters"},
        {"EscapeKeptAsText", "mqtt://h/lab/Puesto%2", nullptr, "%XX"},
    };
    for (const Case &c : cases) {
        const auto r = read({"--publish", c.url});
        if (c.prefix) {
            ASSERT_TRUE(r.options) << c.name << ": " << r.error.toStdString();
            EXPECT_EQ(r.options->broker.prefix, QString::fromUtf8(c.prefix)) << c.name;
        } else {
            EXPECT_FALSE(r.options) << c.name;
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("--publish: ")) &&
                        r.error.contains(QString::fromUtf8(c.reasonPart)))
                << c.name << ": " << r.error.toStdString();
            EXPECT_FALSE(r.error.contains(QLatin1Char('\n'))) << c.name;
        }
    }
}

// Where a lab listens (meterlab --broker): lab itself or a prefix outside it, never a level
// under lab/, where its benches would have to be two levels down.
TEST(ListenToALab, UnderLabItselfOrOutsideIt)
{
    const auto listen = [](const char *url) {
        QCommandLineParser parser;
        platform::mqtt::AddBrokerOptions(parser, QStringLiteral("the lab's broker"));
        EXPECT_TRUE(parser.parse(
            {QStringLiteral("meterlab"), QStringLiteral("--broker"), QString::fromUtf8(url)}));
        return platform::mqtt::ReadBrokerOptions(parser, std::nullopt);
    };
    // "lab" alone is accepted here, although --publish refuses it for its empty bench name: a
    // listener's prefix stands above the benches, a publisher's includes its own.
    for (const char *url : {"mqtt://h/lab", "mqtt://h/escuela/lab2", "mqtt://h/fisica"})
        EXPECT_TRUE(listen(url).options) << url << ": " << listen(url).error.toStdString();
    const auto deeper = listen("mqtt://h/lab/grupo");
    EXPECT_FALSE(deeper.options);
    EXPECT_TRUE(deeper.error.startsWith(QStringLiteral("--broker: ")))
        << deeper.error.toStdString();
}

TEST(PublishHelp, NamesEveryOptionAndNoPasswordValue)
{
    QCommandLineParser parser;
    platform::mqtt::AddPublishOptions(parser);
    const QString help = parser.helpText();
    for (const char *option :
         {"--publish <URL>", "--qos <N>", "--ca-file <FILE>", "--password-file <FILE>",
          "METER_MQTT_PASSWORD", "--announce <homeassistant>"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    // Such an option would put the password on the command line, where process listings show it.
    // "--password-file <" does not match, because a hyphen follows "--password".
    EXPECT_FALSE(help.contains(QStringLiteral("--password <")));
}

// Doubling steps from 1 s to 30 s, each wait drawn from the upper half of its step.
TEST(RetryDelay, DoublesFromOneSecondToThirtyInTheUpperHalfOfEachStep)
{
    using platform::mqtt::RetryDelay;
    // Step n is 2^(n-1) seconds until the cap: the sixth would be 32 s and is held at 30 s.
    const std::chrono::milliseconds steps[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
    for (int failures = 1; failures <= 8; ++failures) {
        EXPECT_EQ(platform::mqtt::RetryStep(failures), steps[failures - 1]) << failures;
        // The second argument places the wait within the upper half of the step. After three
        // failures the step is 4 s, so 0.0, 0.5 and 1.0 give 2 s, 3 s and 4 s.
        EXPECT_EQ(RetryDelay(failures, 0.0), steps[failures - 1] / 2) << failures;
        EXPECT_EQ(RetryDelay(failures, 0.5), steps[failures - 1] * 3 / 4) << failures;
        EXPECT_EQ(RetryDelay(failures, 1.0), steps[failures - 1]) << failures;
    }
    // A long outage must stay at the cap; doubling 999 times would overflow any integer type.
    EXPECT_EQ(RetryDelay(1000, 1.0), 30s);
    // A fraction above 1 is held at 1, so the wait does not exceed its step.
    EXPECT_EQ(RetryDelay(1, 7.0), 1s);
}

// Thirty loggers that lost one broker in the same instant do not knock again in step: their
// waits after each failure spread over the step's upper half.
TEST(RetryWaits, ThirtyProgramsDoNotKnockInStep)
{
    // Each program has its own RetryWaits; if they all produced the same sequence, the spread
    // checked below would be zero.
    std::vector<platform::mqtt::RetryWaits> programs(30);
    for (int failures = 1; failures <= 6; ++failures) {
        std::vector<std::chrono::milliseconds> waits;
        for (platform::mqtt::RetryWaits &program : programs)
            waits.push_back(program.Next(failures));
        const auto [first, last] = std::minmax_element(waits.begin(), waits.end());
        const std::chrono::milliseconds step = platform::mqtt::RetryStep(failures);
        EXPECT_GE(*first, step / 2) << failures;
        EXPECT_LE(*last, step) << failures;
        // After the first failure the waits lie between 500 and 1000 ms and must spread over more
        // than 250 ms. With 30 independent, uniform draws the chance of a narrower spread is about
        // 3 in 100 million, so a failure here points to the drawing, not to bad luck.
        EXPECT_GT(*last - *first, step / 4) << failures;
    }
}

TEST(QueueCapacity, IsTenMinutesOfTheRate)
{
    using platform::mqtt::QueueCapacityFor;
    // Ten minutes are 600000 ms, and 600000 / 50 = 12000 readings.
    EXPECT_EQ(QueueCapacityFor(50ms), 12000u); // quadmeter: one input every 50 ms
    EXPECT_EQ(QueueCapacityFor(100ms), 6000u); // unimeter
    EXPECT_EQ(QueueCapacityFor(3ms), 200000u); // as fast as the line goes
    // An interval of zero gives the same capacity as one of 1 ms.
    EXPECT_EQ(QueueCapacityFor(0ms), 600000u); // never zero or a division by it
}

TEST(ReadingMessage, TopicByInputAndPayloadIsTheJsonRecordLine)
{
    using platform::mqtt::ReadingPayload;
    using platform::mqtt::ReadingTopic;
    EXPECT_EQ(ReadingTopic("lab/b3", 0), QByteArray("lab/b3/A0"));
    EXPECT_EQ(ReadingTopic("lab/b3", 3), QByteArray("lab/b3/A3"));
    // A reading without an input still needs a topic, and "reading" cannot collide with the A0, A1
    // names.
    EXPECT_EQ(ReadingTopic("lab/b3", core::NoInput), QByteArray("lab/b3/reading"));
    EXPECT_EQ(platform::mqtt::StatusTopic("lab/b3"), QByteArray("lab/b3/status"));

    core::RecordEntry entry;
    entry.utcMilliseconds = 1772399109042; // 2026-03-01T21:05:09.042Z
    entry.utcOffsetMinutes = -180;
    entry.input = 2;
    entry.reading = 1023;
    // Exact in a float: 1023 * 55 = 56265 fits its 24-bit mantissa and 1024 is a power of two, so
    // the text expected below has every digit of 54.9462890625.
    entry.volts = 1023 * 55.0f / 1024;
    const std::string line = core::RecordLine(entry, core::RecordFormat::Jsonl);
    // The payload is the record line without its closing line break.
    EXPECT_EQ(ReadingPayload(entry).toStdString() + '\n', line);
    // The literal pins the format itself, since the comparison above would still hold if both
    // functions changed together. The offset of -180 minutes turns 21:05 UTC into 18:05 with
    // "-03:00".
    EXPECT_EQ(ReadingPayload(entry),
              QByteArray(R"({"time":"2026-03-01T18:05:09.042-03:00","input":"A2","reading":1023,)"
                         R"("volts":54.9462890625})"));
}

} // namespace
