// meterlab's command line: what each option means, and each refusal with its reason.
#include "meterlab/options.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using lab::LabOptions;

// The password argument takes the place of the one from the environment, so a case can supply it
// without setting a variable in the test process. Left out, it is an empty optional, meaning none
// was given.
lab::ParsedLabOptions parse(QStringList args, std::optional<QByteArray> password = {})
{
    // As in argv, the program's name comes first; without it the first argument under test would
    // sit in that place. The list is taken by value, so the caller's copy stays as it was.
    args.prepend(QStringLiteral("meterlab"));
    return lab::ParseLabOptions(args, password);
}

TEST(MeterlabOptions, DefaultsStartItsOwnBrokerAndServeOn8080OrNext)
{
    const auto parsed = parse({});
    // ASSERT ends the test here if parsing was refused, since the lines below dereference the
    // options; the refusal's reason goes into the failure message.
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->action, LabOptions::Action::Serve);
    EXPECT_FALSE(parsed.options->broker);
    EXPECT_EQ(parsed.options->listen.address, QHostAddress(QHostAddress::Any));
    // The parse result does not hold 8080: a port field with that number would test true and fail
    // here.
    EXPECT_FALSE(parsed.options->listen.port);
    EXPECT_FALSE(parsed.options->newSession);
    EXPECT_TRUE(parsed.options->labPasswordFile.isEmpty());
}

TEST(MeterlabOptions, TakesBrokerListenSessionAndPage)
{
    QTemporaryDir dir;
    QFile password(dir.filePath(QStringLiteral("pw")));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    // The file ends in a newline that is not part of the password: seven bytes are written, and
    // the six of "s3cret" are expected back.
    password.write("s3cret\n");
    // Closing flushes QFile's buffer. The parser gets only the file's name, so unflushed bytes
    // would be missing when it reads.
    password.close();

    const auto parsed = parse({"--broker", "mqtt://teacher@school.local:1884/lab2",
                               "--password-file", password.fileName(), "--listen", "127.0.0.1:8099",
                               "--new-session", "--page-dir", dir.path()});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    const LabOptions &o = *parsed.options;
    ASSERT_TRUE(o.broker);
    EXPECT_EQ(o.broker->broker.host, QStringLiteral("school.local"));
    EXPECT_EQ(o.broker->broker.port, 1884);
    // The URL's path becomes the prefix without its leading slash: "/lab2" gives "lab2".
    EXPECT_EQ(o.broker->broker.prefix, QStringLiteral("lab2"));
    EXPECT_EQ(o.broker->password, QByteArray("s3cret"));
    EXPECT_EQ(o.listen.address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(o.listen.port, quint16(8099));
    EXPECT_TRUE(o.newSession);
    EXPECT_EQ(o.pageDir, dir.path());

    // The environment's password, for a URL that names a user.
    const auto fromEnvironment = parse({"--broker", "mqtt://teacher@school.local/lab"}, "env-pw");
    ASSERT_TRUE(fromEnvironment.options);
    EXPECT_EQ(fromEnvironment.options->broker->password, QByteArray("env-pw"));
}

// A repeated --lab-reader adds to the list instead of replacing the earlier value, and the order
// of the command line is kept. The user "ana" has a password in the file but is not named as a
// reader, so she must not appear.
TEST(MeterlabOptions, LabReadersAreUsersOfTheLabPasswordFile)
{
    QTemporaryDir dir;
    QFile passwords(dir.filePath(QStringLiteral("lab")));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    passwords.write("ana:pw\ntelegraf:pw\nha:pw\n");
    passwords.close();
    const auto parsed = parse({"--lab-password-file", passwords.fileName(), "--lab-reader",
                               "telegraf", "--lab-reader", "ha"});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->labReaders, (QList<QByteArray>{"telegraf", "ha"}));
}

TEST(MeterlabOptions, ListenAddressForms)
{
    // A bare number is a port on any address. The refusals cover a port one above the 16-bit limit
    // of 65535, a negative one, an empty one, a host name instead of an IP address, and IPv6
    // without brackets or without the colon after them. Refused rows carry port 0 only as filler.
    const struct {
        const char *text;
        const char *address; // nullptr: refused
        quint16 port;
    } cases[] = {
        {"8081", "0.0.0.0", 8081},   {"0", "0.0.0.0", 0},        {"127.0.0.1:80", "127.0.0.1", 80},
        {"[::1]:8080", "::1", 8080}, {"65536", nullptr, 0},      {"localhost:8080", nullptr, 0},
        {"::1:8080", nullptr, 0},    {"127.0.0.1:", nullptr, 0}, {"-1", nullptr, 0},
        {"[::1]8080", nullptr, 0},
    };
    for (const auto &c : cases) {
        const auto listen = lab::ParseListenAddress(QString::fromLatin1(c.text));
        if (!c.address) {
            EXPECT_FALSE(listen) << c.text;
            continue;
        }
        ASSERT_TRUE(listen) << c.text;
        const QHostAddress expected = QLatin1String(c.address) == QLatin1String("0.0.0.0")
                                          ? QHostAddress(QHostAddress::Any)
                                          : QHostAddress(QString::fromLatin1(c.address));
        EXPECT_EQ(listen->address, expected) << c.text;
        EXPECT_EQ(listen->port, c.port) << c.text;
    }
}

TEST(MeterlabOptions, HelpAndVersionByEitherName)
{
    for (const char *name : {"-h", "--help"})
        EXPECT_EQ(parse({name}).options->action, LabOptions::Action::Help) << name;
    for (const char *name : {"-v", "--version"})
        EXPECT_EQ(parse({name}).options->action, LabOptions::Action::Version) << name;
    // Each phrase is looked for as an unbroken substring, so the layout around it may change, but
    // a line break inside a phrase fails the test.
    const QString help = lab::HelpText();
    for (const char *shown :
         {"--broker <URL>", "--listen <[ADDR:]PORT>", "--lab-password-file", "--lab-reader <USER>",
          "--new-session", "--page-dir <DIR>", "--password-file <FILE>", "2 wrong command line",
          "4 its own broker did not start", "6 the broker of --broker"})
        EXPECT_TRUE(help.contains(QLatin1String(shown))) << shown;
}

// Reasons are compared whole, so any change of wording or punctuation in a message has to be made
// here too.
TEST(MeterlabOptions, RefusesWhatItCannotDo)
{
    QTemporaryDir dir;
    // This path is never created. Two rows pass it beside a conflicting --broker and still expect
    // the conflict as the reason, not an unreadable file, so a check that reported the file first
    // would fail them.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const struct {
        const char *name;
        QStringList args;
        QString reason;
    } cases[] = {
        {"UnknownOption", {"--bogus"}, "Unknown option 'bogus'."},
        {"StrayArgument", {"lab"}, "unexpected argument 'lab'"},
        {"PublishIsNotOurs", {"--publish", "mqtt://h/lab"}, "Unknown option 'publish'."},
        {"BrokerNotAUrl",
         {"--broker", "school.local"},
         "--broker: the broker URL must start with mqtt:// or mqtts://"},
        {"BrokerWithPassword",
         {"--broker", "mqtt://u:pw@h/lab"},
         "--broker: the URL holds a password; give it with --password-file FILE or in the "
         "environment variable METER_MQTT_PASSWORD"},
        {"CaFileWithoutBroker", {"--ca-file", "ca.crt"}, "--ca-file goes with --broker"},
        {"PasswordFileWithoutBroker",
         {"--password-file", "pw"},
         "--password-file goes with --broker"},
        {"CaFileForPlainMqtt",
         {"--broker", "mqtt://h/lab", "--ca-file", missing},
         "--ca-file is for mqtts:// brokers"},
        {"ListenNotAPort",
         {"--listen", "http"},
         "--listen needs [ADDR:]PORT, e.g. 8080 or 127.0.0.1:8080, a port from 0 to 65535: "
         "'http'"},
        {"PageDirMissing", {"--page-dir", missing}, "--page-dir needs a folder: '" + missing + "'"},
        {"LabPasswordsMissing",
         {"--lab-password-file", missing},
         "cannot read the lab's password file " + missing},
        {"LabPasswordsWithBroker",
         {"--broker", "mqtt://h/lab", "--lab-password-file", missing},
         "--lab-password-file is for meterlab's own broker; a broker given by --broker keeps its "
         "own logins"},
        {"LabReaderWithoutLabPasswords",
         {"--lab-reader", "telegraf"},
         "--lab-reader names a user of --lab-password-file"},
        {"NewSessionTakesNoValue",
         {"--new-session=yes"},
         "Unexpected value after '--new-session'."},
    };
    // The EXPECT checks let the loop go on after a failure, so one run reports all the rows that
    // differ, by name.
    for (const auto &c : cases) {
        const auto parsed = parse(c.args);
        EXPECT_FALSE(parsed.options) << c.name;
        EXPECT_EQ(parsed.error, c.reason) << c.name;
    }
}

} // namespace
