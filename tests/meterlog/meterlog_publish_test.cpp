// meterlog --publish against a real Mosquitto broker and a simulated board: the topics and
// payloads of each poll, the retained status through the run's end, a login by password, TLS,
// a broker restart in the middle of a run, and the command lines refused.
#include "meterlog/exit_status.h"
#include "tests/meterlog/meterlog_process.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/durable_watch.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/record_file.h"
#include "tests/support/stalled_name_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

const QByteArray BenchPassword = "Bench-Pw-5588";
const QByteArray WatcherPassword = "watch-Pw-71";

using Message = std::pair<QByteArray, QByteArray>; // topic, payload

// The reading messages under prefix, in the order they came (the status left out).
std::vector<Message> readingMessages(const MqttSubscriber &watcher, const QByteArray &prefix)
{
    std::vector<Message> readings;
    for (const ReceivedMessage &m : watcher.Messages()) {
        if (m.topic.startsWith(prefix + '/') && m.topic != prefix + "/status")
            readings.emplace_back(m.topic, m.payload);
    }
    return readings;
}

// Each message at its first arrival: QoS 1 may deliver one twice across a broker restart.
std::vector<Message> firstArrivals(const std::vector<Message> &messages)
{
    std::vector<Message> first;
    for (const Message &m : messages) {
        if (std::find(first.begin(), first.end(), m) == first.end())
            first.push_back(m);
    }
    return first;
}

// What the record says should have been published: each JSON line on its input's topic.
std::vector<Message> recordedMessages(const QString &record, const QByteArray &prefix)
{
    std::vector<Message> expected;
    for (const QByteArray &line : RecordFileLines(record)) {
        const auto reading = core::ParseRecordLine(line.toStdString());
        if (!reading)
            continue;
        const QByteArray input = QByteArray::fromStdString(reading->input);
        expected.emplace_back(prefix + '/' + (input.isEmpty() ? QByteArray("reading") : input),
                              line);
    }
    return expected;
}

// What meterlog said of the broker. (A machine loaded enough to stall the board for half a
// second adds lines of the board's own, which are not what these tests are about.)
QStringList brokerLines(Meterlog &run)
{
    return run.ErrLines().filter(QStringLiteral("meterlog: MQTT broker "));
}

// What /proc shows of a running process: "cmdline" (to every user) or "environ" (what it
// started with, as every program it starts inherits its environment).
QByteArray procFileOf(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A broker and a board for one test, and meterlog publishing to the one what it reads from the
// other, in JSON lines so that each payload can be held against its line of the record.
class MeterlogPublish : public testing::Test
{
  protected:
    void StartBrokerAndBoard(BrokerSetup setup = {})
    {
        broker_ = std::make_unique<MosquittoBroker>(std::move(setup));
        ASSERT_TRUE(broker_->Start()) << broker_->Log().toStdString();
        StartBoard();
    }
    void StartBoard()
    {
        board_ = std::make_unique<BoardsimProcess>(QStringList{"--reading", "0=93", "--reading",
                                                               "1=372", "--reading", "2=652",
                                                               "--reading", "3=1000"});
        ASSERT_TRUE(board_->Started()) << board_->Errors().toStdString();
    }
    QStringList Logging(const QString &url) const
    {
        return {"--device", board_->Path(), "--format",  "jsonl",
                "--output", Record(),       "--publish", url};
    }
    QString Record() const { return dir_.filePath(QStringLiteral("record.jsonl")); }
    QString PasswordFile(const QByteArray &password) const
    {
        const QString path = dir_.filePath(QStringLiteral("password"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(password + '\n');
        return path;
    }

    QTemporaryDir dir_;
    std::unique_ptr<MosquittoBroker> broker_;
    std::unique_ptr<BoardsimProcess> board_;
};

struct TopicCase {
    const char *name;
    QStringList args;
    int count;
    std::vector<QByteArray> topics; // under the prefix, in the order polled
    bool tls = false;
};

void PrintTo(const TopicCase &c, std::ostream *out)
{
    *out << c.name;
}

class MeterlogPublishTopics : public MeterlogPublish, public testing::WithParamInterface<TopicCase>
{
};

// Each reading recorded is one message on its input's topic, its payload byte for byte the
// record's line; the status says online, then offline after the count ends the run.
TEST_P(MeterlogPublishTopics, EachReadingOnItsTopicAsTheRecordHoldsIt)
{
    const TopicCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBrokerAndBoard(c.tls ? BrokerSetup::Tls() : BrokerSetup()));
    MqttSubscriber watcher(broker_->Port(), "lab/b1/#");
    ASSERT_TRUE(watcher.WaitSubscribed());

    const QString url = c.tls
                            ? broker_->TlsUrl(QStringLiteral("localhost"), QStringLiteral("lab/b1"))
                            : broker_->Url(QStringLiteral("lab/b1"));
    QStringList args = Logging(url) + c.args;
    args << "--count" << QString::number(c.count) << "--period"
         << "200";
    if (c.tls)
        args << "--ca-file" << broker_->CaFile();
    Meterlog run(args);
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    EXPECT_TRUE(brokerLines(run).isEmpty()) << brokerLines(run).join('\n').toStdString();

    // "offline" goes last, after every reading.
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b1/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b1/status"), (std::vector<QByteArray>{"online", "offline"}));
    const std::vector<Message> published = readingMessages(watcher, "lab/b1");
    ASSERT_EQ(int(published.size()), c.count);
    EXPECT_EQ(published, recordedMessages(Record(), "lab/b1"));
    // (On a loaded machine a reply late past a tick leaves its reading out, so the order of
    // the inputs may skip one; the record shows it all the same.)
    for (const Message &m : published)
        EXPECT_NE(std::find(c.topics.begin(), c.topics.end(), m.first.mid(7)), c.topics.end())
            << m.first.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogPublishTopics,
    testing::Values(TopicCase{"FourChannel", {}, 8, {"A0", "A1", "A2", "A3"}},
                    TopicCase{
                        "ChosenInputsAtQos0", {"--inputs", "3,1", "--qos", "0"}, 4, {"A3", "A1"}},
                    // No input named: the board answers for the one picked last.
                    TopicCase{"Single", {"--single"}, 4, {"reading"}},
                    TopicCase{"SinglePickedInput", {"--single", "--input", "2"}, 4, {"A2"}},
                    TopicCase{"FourChannelOverTls", {}, 4, {"A0", "A1", "A2", "A3"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct EndCase {
    const char *name;
    int signal;
    int status; // -1: killed
};

void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.name;
}

class MeterlogPublishEnd : public MeterlogPublish, public testing::WithParamInterface<EndCase>
{
};

// A subscriber that comes at any time learns from the retained status whether the bench
// publishes: "online" while it runs, "offline" once it has ended, cleanly (the readings still
// waiting out first) or killed outright (the broker's last will).
TEST_P(MeterlogPublishEnd, RetainedStatusFollowsTheRun)
{
    const EndCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBrokerAndBoard());
    MqttSubscriber watcher(broker_->Port(), "lab/b2/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    Meterlog run(Logging(broker_->Url(QStringLiteral("lab/b2"))));
    ASSERT_TRUE(WaitUntil([&] { return readingMessages(watcher, "lab/b2").size() >= 4; }, WaitMs))
        << run.ErrLines().join('\n').toStdString();

    MqttSubscriber whileRunning(broker_->Port(), "lab/b2/status");
    ASSERT_TRUE(WaitUntil([&] { return whileRunning.Count() >= 1; }));
    EXPECT_EQ(whileRunning.Messages().front().payload, QByteArray("online"));
    EXPECT_TRUE(whileRunning.Messages().front().retained);

    run.Signal(c.signal);
    if (c.status >= 0)
        ASSERT_EQ(run.Wait(), c.status) << run.ErrLines().join('\n').toStdString();
    else
        ASSERT_TRUE(WaitUntil([&] { return !run.Running(); }, WaitMs));
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b2/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b2/status"), (std::vector<QByteArray>{"online", "offline"}));
    MqttSubscriber afterwards(broker_->Port(), "lab/b2/status");
    ASSERT_TRUE(WaitUntil([&] { return afterwards.Count() >= 1; }));
    EXPECT_EQ(afterwards.Messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(afterwards.Messages().front().retained);
    if (c.status == 0) {
        EXPECT_EQ(readingMessages(watcher, "lab/b2"), recordedMessages(Record(), "lab/b2"));
        EXPECT_TRUE(brokerLines(run).isEmpty()) << brokerLines(run).join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Meterlog, MeterlogPublishEnd,
                         testing::Values(EndCase{"Interrupted", SIGINT, 0},
                                         EndCase{"Terminated", SIGTERM, 0},
                                         EndCase{"KilledOutright", SIGKILL, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LoginCase {
    const char *name;
    QByteArray password;
    bool fromFile; // else METER_MQTT_PASSWORD
    bool accepted;
};

void PrintTo(const LoginCase &c, std::ostream *out)
{
    *out << c.name;
}

class MeterlogPublishLogin : public MeterlogPublish, public testing::WithParamInterface<LoginCase>
{
};

// The password from a file or the environment: the right one publishes, a wrong one ends the
// run with its own status and one line. Either way it is on no command line, in no message and
// in no record, and it leaves the environment that programs started from meterlog inherit.
TEST_P(MeterlogPublishLogin, PasswordFromFileOrEnvironment)
{
    const LoginCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBrokerAndBoard(
        BrokerSetup::WithUsers({{"bench5", BenchPassword}, {"watcher", WatcherPassword}})));
    MqttSubscriber watcher(broker_->Port(), "lab/b5/#",
                           SubscriberSetup::Login("watcher", WatcherPassword));
    ASSERT_TRUE(watcher.WaitSubscribed());

    QStringList args = Logging(broker_->Url(QStringLiteral("lab/b5"), QStringLiteral("bench5")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (c.fromFile)
        args << "--password-file" << PasswordFile(c.password);
    else
        environment.insert(QStringLiteral("METER_MQTT_PASSWORD"), QString::fromUtf8(c.password));
    Meterlog run(args, environment);

    if (c.accepted) {
        ASSERT_TRUE(
            WaitUntil([&] { return readingMessages(watcher, "lab/b5").size() >= 2; }, WaitMs))
            << run.ErrLines().join('\n').toStdString();
        const QByteArray commandLine = procFileOf(run.ProcessId(), "cmdline");
        EXPECT_TRUE(commandLine.contains("--publish")) << "read while it runs";
        EXPECT_FALSE(commandLine.contains(c.password));
        const QByteArray environment = procFileOf(run.ProcessId(), "environ");
        EXPECT_TRUE(environment.contains("PATH=")) << "read while it runs";
        EXPECT_FALSE(environment.contains(c.password));
        run.Signal(SIGINT);
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(brokerLines(run).isEmpty()) << brokerLines(run).join('\n').toStdString();
    } else {
        EXPECT_EQ(run.Wait(), meterlog::PublishRefused);
        const QStringList err = brokerLines(run);
        ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
        const QString line = err.front();
        EXPECT_TRUE(line.startsWith(QStringLiteral("meterlog: MQTT broker 127.0.0.1:%1: login "
                                                   "refused (")
                                        .arg(broker_->Port())))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("); meterlog ends"))) << line.toStdString();
        EXPECT_EQ(readingMessages(watcher, "lab/b5").size(), 0u);
    }
    EXPECT_FALSE(run.ErrLines().join('\n').toUtf8().contains(c.password));
    QFile record(Record());
    if (record.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(record.readAll().contains(c.password));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogPublishLogin,
    testing::Values(LoginCase{"RightFromFile", BenchPassword, true, true},
                    LoginCase{"RightFromEnvironment", BenchPassword, false, true},
                    LoginCase{"WrongFromFile", "wrong-Pw-13", true, false},
                    LoginCase{"WrongFromEnvironment", "wrong-Pw-13", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The broker killed in the middle of a run and started again on its port: meterlog says so
// twice (lost, back), records on meanwhile, and every reading of the record arrives in order.
TEST_F(MeterlogPublish, BrokerRestartCostsNoReading)
{
    broker_ = std::make_unique<MosquittoBroker>(BrokerSetup::Durable());
    const auto watcher = StartWithDurableWatch(*broker_, "lab/b6/#");
    ASSERT_TRUE(watcher) << broker_->Log().toStdString();
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    Meterlog run(Logging(broker_->Url(QStringLiteral("lab/b6"))));
    ASSERT_TRUE(WaitUntil([&] { return readingMessages(*watcher, "lab/b6").size() >= 8; }, WaitMs));

    broker_->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !brokerLines(run).isEmpty(); }, WaitMs));
    // Readings pile up in the queue while the broker is away.
    const std::size_t atKill = RecordFileReadings(Record()).size();
    ASSERT_TRUE(
        WaitUntil([&] { return RecordFileReadings(Record()).size() >= atKill + 20; }, WaitMs));
    ASSERT_TRUE(broker_->Start()) << broker_->Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return brokerLines(run).size() >= 2; }, WaitMs));
    const std::size_t atReturn = RecordFileReadings(Record()).size();
    ASSERT_TRUE(
        WaitUntil([&] { return readingMessages(*watcher, "lab/b6").size() >= atReturn; }, WaitMs));

    run.Signal(SIGINT);
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] {
        const auto status = watcher->Payloads("lab/b6/status");
        return !status.empty() && status.back() == "offline";
    }));
    EXPECT_EQ(firstArrivals(readingMessages(*watcher, "lab/b6")),
              recordedMessages(Record(), "lab/b6"));
    const QStringList err = brokerLines(run);
    ASSERT_EQ(err.size(), 2) << err.join('\n').toStdString();
    EXPECT_TRUE(
        err[0].startsWith(QStringLiteral("meterlog: MQTT broker 127.0.0.1:%1: connection lost (")
                              .arg(broker_->Port())))
        << err[0].toStdString();
    EXPECT_TRUE(err[1].contains(QStringLiteral(": connected again; "))) << err[1].toStdString();
}

// With --reconnect a board that goes away and comes back at the same path is no end of the
// bench: the broker hears "online" all along, and every reading of the record, both boards'.
TEST_F(MeterlogPublish, PublishingGoesOnAcrossTheBoardsAbsence)
{
    broker_ = std::make_unique<MosquittoBroker>();
    ASSERT_TRUE(broker_->Start()) << broker_->Log().toStdString();
    MqttSubscriber watcher(broker_->Port(), "lab/b8/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    const QString link = dir_.filePath(QStringLiteral("ttyACM0"));
    auto board = std::make_unique<BoardsimProcess>(QStringList{"--link", link});
    ASSERT_TRUE(board->Started()) << board->Errors().toStdString();
    Meterlog run({"--device", link, "--reconnect", "--format", "jsonl", "--output", Record(),
                  "--publish", broker_->Url(QStringLiteral("lab/b8"))});
    ASSERT_TRUE(WaitUntil([&] { return readingMessages(watcher, "lab/b8").size() >= 3; }, WaitMs));

    board->Kill();
    ASSERT_TRUE(WaitUntil(
        [&] { return !run.ErrLines().filter(QStringLiteral(" went away: ")).isEmpty(); }, WaitMs));
    BoardsimProcess back({"--link", link, "--reading", "0=700", "--reading", "1=701", "--reading",
                          "2=702", "--reading", "3=703"});
    ASSERT_TRUE(back.Started()) << back.Errors().toStdString();
    const auto fromBack = [&] {
        const auto messages = readingMessages(watcher, "lab/b8");
        return std::count_if(messages.begin(), messages.end(), [](const Message &m) {
            const auto reading = core::ParseRecordLine(m.second.toStdString());
            return reading && reading->reading >= 700;
        });
    };
    ASSERT_TRUE(WaitUntil([&] { return fromBack() >= 4; }, WaitMs));
    EXPECT_EQ(watcher.Payloads("lab/b8/status"), std::vector<QByteArray>{"online"});

    run.Signal(SIGINT);
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b8/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b8/status"), (std::vector<QByteArray>{"online", "offline"}));
    EXPECT_EQ(readingMessages(watcher, "lab/b8"), recordedMessages(Record(), "lab/b8"));
}

// The broker away for the whole run: the record holds every reading, the run says how many
// never reached the broker and ends with the status that tells a script so.
TEST_F(MeterlogPublish, ReadingsNotPublishedEndWithTheirOwnStatus)
{
    ASSERT_NO_FATAL_FAILURE(StartBrokerAndBoard());
    broker_->Kill();
    Meterlog run(Logging(broker_->Url(QStringLiteral("lab/b3"))) + QStringList{"--count", "3"});
    EXPECT_EQ(run.Wait(), meterlog::NotAllPublished) << run.ErrLines().join('\n').toStdString();
    EXPECT_EQ(RecordFileReadings(Record()).size(), 3u);
    const QStringList err = brokerLines(run);
    ASSERT_FALSE(err.isEmpty());
    EXPECT_TRUE(err.back().endsWith(QStringLiteral(": 3 readings could not be published before "
                                                   "the end")))
        << err.join('\n').toStdString();
}

// Runs a program with /etc/resolv.conf replaced, for it alone, by the given file: in a mount
// namespace of its own (as root, or as the root of a user namespace of its own).
QStringList withResolvConf(const QString &resolvConf, const QString &program,
                           const QStringList &args)
{
    QStringList wrapped;
    if (::geteuid() != 0)
        wrapped << "--map-root-user";
    wrapped << "--mount"
            << "--"
            << "/bin/sh"
            << "-c"
            << "mount --bind \"$1\" /etc/resolv.conf && shift && exec \"$@\""
            << "sh" << resolvConf << program;
    return wrapped + args;
}

// A cron run of a few readings whose broker's name server never answers: the lookup outlasts
// the end, so the publisher's thread is left in it. The run ends by itself after the stop's
// bound, with the record whole, the readings said to be unpublished and their status, and
// without running the exit handlers, which would tear OpenSSL and Qt down under that thread
// (answered as the program ends, it comes back into libmosquitto and OpenSSL).
TEST_F(MeterlogPublish, StalledNameLookupSpoilsNeitherTheRecordNorTheEnd)
{
    StalledNameServer names;
    if (!names.Listening())
        GTEST_SKIP() << "no name server of the test's own: " << names.Why().toStdString();
    const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
    {
        QFile file(resolvConf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(names.ResolvConf());
    }
    // A TLS broker under the name the lookup asks for: once answered, the thread goes as far
    // into OpenSSL as it can.
    ASSERT_NO_FATAL_FAILURE(
        StartBrokerAndBoard(BrokerSetup::Tls(QStringLiteral("DNS:broker.meters.test"))));
    const QString url =
        QStringLiteral("mqtts://broker.meters.test:%1/lab/b9").arg(broker_->TlsPort());
    // The mark goes into meterlog alone, not into the programs that set its namespace up.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    const QStringList meterlog = {QStringLiteral("LD_PRELOAD=" EXIT_HANDLER_MARK_PATH),
                                  QStringLiteral(METERLOG_PATH)};
    Meterlog run(QStringLiteral("unshare"),
                 withResolvConf(resolvConf, QStringLiteral("env"),
                                meterlog + Logging(url) +
                                    QStringList{"--ca-file", broker_->CaFile(), "--count", "3"}),
                 environment);
    ASSERT_TRUE(WaitUntil([&] { return names.Questions() > 0 || !run.Running(); }, WaitMs));
    if (names.Questions() == 0) {
        const QString err = run.ErrLines().join('\n');
        if (err.startsWith(QStringLiteral("unshare:")) || err.contains(QStringLiteral("mount:")))
            GTEST_SKIP() << "no mount namespace here: " << err.toStdString();
        GTEST_SKIP() << "host names are not looked up through /etc/resolv.conf here: "
                     << err.toStdString();
    }
    const QString unpublished =
        QStringLiteral(
            "meterlog: MQTT broker broker.meters.test:%1: 3 readings could not be published before "
            "the end; its host name was still being looked up")
            .arg(broker_->TlsPort());
    ASSERT_TRUE(
        WaitUntil([&] { return run.ErrLines().contains(unpublished) || !run.Running(); }, WaitMs))
        << run.ErrLines().join('\n').toStdString();
    names.Answer({127, 0, 0, 1});

    EXPECT_EQ(run.Wait(), meterlog::NotAllPublished) << run.ErrLines().join('\n').toStdString();
    EXPECT_EQ(brokerLines(run), QStringList{unpublished});
    EXPECT_FALSE(run.ErrLines().contains(QStringLiteral("exit handlers ran")));
    EXPECT_TRUE(RecordFileIsWhole(Record()));
    EXPECT_EQ(RecordFileReadings(Record()).size(), 3u);
}

struct RefusedCase {
    const char *name;
    QStringList args;
    QString reason; // what the user reads
};

// Publishing options that cannot work are refused before anything starts: the usage status
// and one line that says why (never repeating a password written into the URL).
TEST(MeterlogPublishOptions, RefusedWithTheUsageStatusAndOneLine)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-file"));
    const RefusedCase cases[] = {
        {"QosTwo",
         {"--publish", "mqtt://127.0.0.1/lab/b7", "--qos", "2"},
         QStringLiteral("--qos must be 0 or 1")},
        {"NotAnMqttUrl",
         {"--publish", "http://127.0.0.1/lab/b7"},
         QStringLiteral("--publish: the broker URL must start with mqtt:// or mqtts://")},
        {"NoTopicPrefix",
         {"--publish", "mqtt://127.0.0.1"},
         QStringLiteral("--publish: the URL has no topic prefix after the host, e.g. "
                        "mqtt://broker.local/lab/bench1")},
        {"PasswordInTheUrl",
         {"--publish", "mqtt://bench7:Secret-Pw-9@127.0.0.1/lab/b7"},
         QStringLiteral("--publish: the URL holds a password; give it with --password-file "
                        "FILE or in the environment variable METER_MQTT_PASSWORD")},
        {"PasswordFileMissing",
         {"--publish", "mqtt://bench7@127.0.0.1/lab/b7", "--password-file", missing},
         QStringLiteral("cannot read the password file %1: no such file").arg(missing)},
        {"PasswordFileAFolder",
         {"--publish", "mqtt://bench7@127.0.0.1/lab/b7", "--password-file", dir.path()},
         QStringLiteral("cannot read the password file %1: not a file").arg(dir.path())},
        {"CaFileForPlainMqtt",
         {"--publish", "mqtt://127.0.0.1/lab/b7", "--ca-file", missing},
         QStringLiteral("--ca-file is for mqtts:// brokers")},
        {"QosWithoutPublish", {"--qos", "0"}, QStringLiteral("--qos goes with --publish")},
        // A lab would never show it: one level a bench under lab/.
        {"LabBenchNameWithASlash",
         {"--publish", "mqtt://127.0.0.1/lab/grupo/3"},
         QStringLiteral("--publish: the bench name cannot hold /, + or #; a lab shows each bench "
                        "as one level under lab/: mqtt://HOST/lab/<bench>")},
        {"PercentStartingNoEscape",
         {"--publish", "mqtt://127.0.0.1/lab/50%"},
         QStringLiteral("--publish: the topic prefix holds a % that is not %XX of UTF-8 (a space "
                        "is %20, a % itself %25)")},
    };
    for (const RefusedCase &c : cases) {
        Meterlog run(c.args + QStringList{"--device", dir.filePath(QStringLiteral("no-board"))});
        EXPECT_EQ(run.Wait(), meterlog::UsageError) << c.name;
        EXPECT_EQ(run.ErrLines(), (QStringList{QStringLiteral("meterlog: ") + c.reason,
                                               QStringLiteral("Try 'meterlog --help'.")}))
            << c.name;
        EXPECT_FALSE(run.ErrLines().join('\n').contains(QStringLiteral("Secret-Pw-9"))) << c.name;
    }
}

} // namespace
