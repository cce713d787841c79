// The publisher inside a program of its own, as meterlog and the windows hold it: what the
// broker says for a process killed outright, and where a password may and may not be seen.
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace
{

const QByteArray WatcherPassword = "watch-Pw-71";
const QByteArray BenchPassword = "Bench-Pw-5588";

// publish_probe with the given options; its output collected as it comes.
class Probe
{
  public:
    explicit Probe(const QStringList &arguments, const QProcessEnvironment &environment =
                                                     QProcessEnvironment::systemEnvironment())
    {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(PUBLISH_PROBE_PATH), arguments);
    }
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    void Send(const QByteArray &lines) { process_.write(lines); }
    bool WaitForState(const QByteArray &state)
    {
        return WaitUntil([&] {
            collect();
            return out_.contains("state " + state + '\n');
        });
    }
    // The end of input: the probe stops its publisher and ends.
    int Finish()
    {
        process_.closeWriteChannel();
        return WaitForExit();
    }
    int WaitForExit()
    {
        WaitUntil([&] { return process_.state() == QProcess::NotRunning; });
        collect();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void KillOutright()
    {
        ::kill(pid_t(process_.processId()), SIGKILL);
        WaitForExit();
    }
    QByteArray Errors()
    {
        collect();
        return err_;
    }

  private:
    void collect()
    {
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
    }
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// kill -9 leaves no time for a goodbye: the broker says "offline" for the publisher, retained.
TEST(LastWill, OfflineAfterThePublisherIsKilled)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/b8/#");
    ASSERT_TRUE(watcher.WaitSubscribed());

    Probe probe({QStringLiteral("--publish"), broker.Url(QStringLiteral("lab/b8"))});
    ASSERT_TRUE(probe.WaitForState("online")) << probe.Errors().toStdString();
    probe.Send("1 100\n");
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b8/A1").size() == 1; }));
    probe.KillOutright();

    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b8/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b8/status"), (std::vector<QByteArray>{"online", "offline"}));
    MqttSubscriber late(broker.Port(), "lab/b8/status");
    ASSERT_TRUE(WaitUntil([&] { return late.Count() >= 1; }));
    EXPECT_EQ(late.Messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(late.Messages().front().retained);
}

class Password : public testing::Test
{
  protected:
    Password()
        : broker_(BrokerSetup::WithUsers({{"bench9", BenchPassword}, {"watcher", WatcherPassword}}))
    {
    }
    void SetUp() override { ASSERT_TRUE(broker_.Start()) << broker_.Log().toStdString(); }

    QString passwordFile(const QByteArray &password)
    {
        const QString path = dir_.filePath(QStringLiteral("password"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(password + '\n');
        return path;
    }
    QStringList publishTo() const
    {
        return {QStringLiteral("--publish"),
                broker_.Url(QStringLiteral("lab/b9"), QStringLiteral("bench9"))};
    }

    MosquittoBroker broker_;
    QTemporaryDir dir_;
};

// From a file or from the environment, the right password logs in; nothing the publisher says
// carries it: neither its lines nor any message a subscriber gets, the retained status included.
TEST_F(Password, RightPasswordFromFileOrEnvironmentIsSeenNowhere)
{
    MqttSubscriber watcher(broker_.Port(), "#", SubscriberSetup::Login("watcher", WatcherPassword));
    ASSERT_TRUE(watcher.WaitSubscribed());
    QProcessEnvironment withVariable = QProcessEnvironment::systemEnvironment();
    withVariable.insert(QStringLiteral("METER_MQTT_PASSWORD"), QString::fromUtf8(BenchPassword));
    QProcessEnvironment without = QProcessEnvironment::systemEnvironment();
    without.remove(QStringLiteral("METER_MQTT_PASSWORD"));

    struct Case {
        const char *name;
        QStringList extra;
        QProcessEnvironment environment;
    };
    const Case cases[] = {
        {"File", {QStringLiteral("--password-file"), passwordFile(BenchPassword)}, without},
        {"Environment", {}, withVariable},
    };
    int number = 0;
    for (const Case &c : cases) {
        Probe probe(publishTo() + c.extra, c.environment);
        ASSERT_TRUE(probe.WaitForState("online")) << c.name << probe.Errors().toStdString();
        ++number;
        probe.Send(QByteArray::number(number - 1) + ' ' + QByteArray::number(number) + '\n');
        ASSERT_EQ(probe.Finish(), 0) << c.name << probe.Errors().toStdString();
        EXPECT_FALSE(probe.Errors().contains(BenchPassword)) << c.name;
    }
    ASSERT_TRUE(WaitUntil([&] {
        return watcher.Payloads("lab/b9/A0").size() + watcher.Payloads("lab/b9/A1").size() >= 2 &&
               watcher.Payloads("lab/b9/status").size() >= 4;
    }));
    MqttSubscriber late(broker_.Port(), "#", SubscriberSetup::Login("watcher", WatcherPassword));
    ASSERT_TRUE(WaitUntil([&] { return late.Count() >= 1; })); // the retained status
    for (const MqttSubscriber *subscriber : {&watcher, &late}) {
        for (const ReceivedMessage &m : subscriber->Messages()) {
            EXPECT_FALSE(m.topic.contains(BenchPassword)) << m.topic.toStdString();
            EXPECT_FALSE(m.payload.contains(BenchPassword)) << m.payload.toStdString();
        }
    }
}

// A wrong password: the program ends with the refusal's own status and one clear line, and
// the password appears in neither.
TEST_F(Password, WrongPasswordEndsTheProbeWithItsStatus)
{
    const QByteArray wrong = "Wrong-Pw-3141";
    Probe probe(publishTo() + QStringList{QStringLiteral("--password-file"), passwordFile(wrong)});
    probe.Send("2 5\n");
    EXPECT_EQ(probe.WaitForExit(), 3);
    const QByteArray errors = probe.Errors();
    EXPECT_TRUE(errors.contains(": login refused (")) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains(wrong));
}

// A password in the URL never gets as far as the broker, and is not repeated in the refusal.
TEST_F(Password, PasswordInTheUrlIsRefusedUnrepeated)
{
    Probe probe({QStringLiteral("--publish"), QStringLiteral("mqtt://bench9:%1@127.0.0.1:%2/lab/b9")
                                                  .arg(QString::fromUtf8(BenchPassword))
                                                  .arg(broker_.Port())});
    EXPECT_EQ(probe.WaitForExit(), 2);
    const QByteArray errors = probe.Errors();
    EXPECT_TRUE(errors.contains("--password-file")) << errors.toStdString();
    EXPECT_FALSE(errors.contains(BenchPassword));
    EXPECT_FALSE(broker_.Log().contains(QStringLiteral("New client")));
}

} // namespace
