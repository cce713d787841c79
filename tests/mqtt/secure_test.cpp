/*
 * Runs the publisher against a local broker over TLS and with user names, for connections that
 * must work and for ones that must be refused. The outcome is read from three sides: what a
 * watcher receives, which lines and refusals the fixture recorded, and how many readings still
 * wait. Watchers subscribe before the publisher starts, because readings are not retained and a
 * late subscriber would miss them.
 */
#include "tests/mqtt/publisher_fixture.h"

#include "tests/support/mosquitto_broker.h"

using platform::mqtt::MqttPublisher;

namespace
{

// Used both for the broker's list of users and for the watcher's own login, so the two cannot
// drift apart.
const QByteArray WatcherPassword = "watch-Pw-71";

using Tls = PublisherFixture;

// mqtts with the CA the test made: the certificate checks out, and the readings arrive.
TEST_F(Tls, CertificateFromTheGivenAuthority)
{
    MosquittoBroker broker(BrokerSetup::Tls());
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    // The watcher is given no certificate authority and uses the plain port, so only the
    // publisher's connection depends on the certificate.
    MqttSubscriber watcher(broker.Port(), "lab/tls/#");
    ASSERT_TRUE(watcher.WaitSubscribed());

    MqttPublisher &publisher = MakePublisher(OptionsFor(
        broker.TlsUrl(QStringLiteral("localhost"), QStringLiteral("lab/tls")), 1, broker.CaFile()));
    publisher.Start();
    // There is no wait for Online here: readings published during the handshake queue up, and 300
    // fit well within the fixture's default capacity of 1000.
    for (int n = 1; n <= 300; ++n)
        publisher.Publish(NumberedReading(0, n));
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/tls/A0").size() >= 300; }))
        << lines_.join('\n').toStdString();
    EXPECT_EQ(ReadingNumbers(watcher.Payloads("lab/tls/A0")), Range(1, 300));
    // No "offline" yet, as the publisher is stopped only in TearDown.
    EXPECT_EQ(watcher.Payloads("lab/tls/status"), std::vector<QByteArray>{"online"});
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
}

// One way for a certificate to fail: the names it carries, the authority the publisher is given,
// the host it asks for, and a piece of the reason its line must contain.
struct UntrustedCase {
    const char *name;
    const char *certificateNames; // what the broker's certificate names
    bool giveCa;                  // else the system's trusted authorities
    const char *host;
    const char *reasonPart;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct
// as raw bytes.
void PrintTo(const UntrustedCase &c, std::ostream *out)
{
    *out << c.name;
}

class TlsRefusal : public PublisherFixture, public testing::WithParamInterface<UntrustedCase>
{
};

// A certificate that does not check out is never talked to: no reading leaves, and the line
// says what was wrong.
TEST_P(TlsRefusal, NothingIsSentAndTheLineSaysWhy)
{
    const UntrustedCase &c = GetParam();
    MosquittoBroker broker(BrokerSetup::Tls(QString::fromUtf8(c.certificateNames)));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/x/#");
    ASSERT_TRUE(watcher.WaitSubscribed());

    MqttPublisher &publisher =
        MakePublisher(OptionsFor(broker.TlsUrl(QString::fromUtf8(c.host), QStringLiteral("lab/x")),
                                 1, c.giveCa ? broker.CaFile() : QString()));
    // Published before Start, so a reading is already waiting when the handshake fails and would
    // go out if the connection were used.
    publisher.Publish(NumberedReading(0, 1));
    publisher.Start();
    ASSERT_TRUE(WaitUntil([&] { return FailedAttempts() >= 1; }));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].contains(QStringLiteral("cannot connect (TLS: ")))
        << lines_[0].toStdString();
    EXPECT_TRUE(lines_[0].contains(QString::fromUtf8(c.reasonPart))) << lines_[0].toStdString();
    // The watcher covers everything under lab/x, so a count of zero rules out the "online" status
    // as well as the reading, which is still held by the publisher.
    EXPECT_EQ(watcher.Count(), 0u);
    EXPECT_EQ(publisher.Waiting(), 1u);
}

// Each case breaks one thing. The first certificate names both localhost and its address, so only
// the authority can be at fault; the other two have the right authority and a wrong name. In the
// last, the URL holds an address while the certificate names just the host.
INSTANTIATE_TEST_SUITE_P(
    Mqtt, TlsRefusal,
    testing::Values(
        UntrustedCase{"UnknownAuthority", "DNS:localhost,IP:127.0.0.1", false, "localhost",
                      "certificate verify failed, self-signed certificate in certificate chain"},
        UntrustedCase{"CertificateForAnotherHost", "DNS:elsewhere.example", true, "localhost",
                      "certificate is not made out to localhost"},
        UntrustedCase{"AddressNotInCertificate", "DNS:localhost", true, "127.0.0.1",
                      "certificate is not made out to 127.0.0.1"}),
    [](const auto &info) { return info.param.name; });

// Nothing listening on the TLS port: libmosquitto takes the refused connection for one under
// way; the publisher must still see it, say so and not spin.
TEST_F(Tls, RefusedConnectionIsSeen)
{
    MosquittoBroker broker(BrokerSetup::Tls());
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    // Started and then killed, so that the URL points to a port where nobody listens any more.
    broker.Kill();
    MqttPublisher &publisher = MakePublisher(OptionsFor(
        broker.TlsUrl(QStringLiteral("localhost"), QStringLiteral("lab/x")), 1, broker.CaFile()));
    publisher.Start();
    // The second failure shows that the publisher noticed the first and tried again; the single
    // line shows that the repeat is not reported.
    ASSERT_TRUE(WaitUntil([&] { return FailedAttempts() >= 2; }));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].contains(QStringLiteral("cannot connect (Connection refused)")))
        << lines_[0].toStdString();
}

class Login : public PublisherFixture
{
  protected:
    // The broker is only set up here. Each test starts it itself, because ASSERT cannot be used in
    // a constructor.
    Login()
        : broker_(BrokerSetup::WithUsers({{"bench7", "right-Pw-42"}, {"watcher", WatcherPassword}}))
    {
    }
    // Destroyed before the base class's publisher, which TearDown has stopped by then.
    MosquittoBroker broker_;
};

TEST_F(Login, TheRightPasswordPublishes)
{
    ASSERT_TRUE(broker_.Start()) << broker_.Log().toStdString();
    MqttSubscriber watcher(broker_.Port(), "lab/b7/#",
                           SubscriberSetup::Login("watcher", WatcherPassword));
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher =
        MakePublisher(OptionsFor(broker_.Url(QStringLiteral("lab/b7"), QStringLiteral("bench7")), 1,
                                 {}, QByteArray("right-Pw-42")));
    publisher.Start();
    // A reading without an input goes to the topic "reading" under the prefix, which is where the
    // test looks for it.
    publisher.Publish(NumberedReading(core::NoInput, 9));
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b7/reading").size() >= 1; }));
    EXPECT_EQ(ReadingNumbers(watcher.Payloads("lab/b7/reading")), std::vector<int>{9});
    EXPECT_TRUE(refusals_.isEmpty());
}

// A refused login is said once and ends publishing, not the program: no retries, later
// readings are ignored, and the password appears nowhere.
TEST_F(Login, AWrongPasswordIsRefusedOnceForGood)
{
    ASSERT_TRUE(broker_.Start()) << broker_.Log().toStdString();
    // The first user exists but has another password, the second is unknown to the broker; both
    // must end the same way.
    for (const char *user : {"bench7", "nobody"}) {
        // The fixture's lists outlive each publisher, so they are emptied for the counts of this
        // round. The state needs no reset, as WaitForState asks the new publisher.
        lines_.clear();
        refusals_.clear();
        MqttPublisher &publisher =
            MakePublisher(OptionsFor(broker_.Url(QStringLiteral("lab/b7"), QString::fromUtf8(user)),
                                     1, {}, QByteArray("wrong-Pw-13")));
        publisher.Start();
        publisher.Publish(NumberedReading(1, 1));
        ASSERT_TRUE(WaitForState(State::Refused)) << user;
        ASSERT_EQ(refusals_.size(), 1) << user;
        // Either reason is accepted, and the full line below is built from the one that came.
        EXPECT_TRUE(refusals_[0] == QLatin1String("not authorised") ||
                    refusals_[0] == QLatin1String("bad user name or password"))
            << refusals_[0].toStdString();
        ASSERT_EQ(lines_.size(), 1) << user;
        EXPECT_EQ(lines_[0], QStringLiteral("MQTT broker 127.0.0.1:%1: login refused (%2); not "
                                            "publishing")
                                 .arg(broker_.Port())
                                 .arg(refusals_[0]));
        publisher.Publish(NumberedReading(1, 2));
        // Zero covers both readings: the one from before the refusal is no longer held, and the
        // later one was not queued.
        EXPECT_EQ(publisher.Waiting(), 0u);
        publisher.Stop();
        EXPECT_EQ(lines_.size(), 1) << lines_.join('\n').toStdString();
        // Stop leaves Refused in place and does not turn it into Stopped.
        EXPECT_EQ(publisher.CurrentState(), State::Refused);
    }
    // Searched after the loop, so that the log of both logins is covered.
    EXPECT_FALSE(broker_.Log().contains(QStringLiteral("wrong-Pw-13")));
}

} // namespace
