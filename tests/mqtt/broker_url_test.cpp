#include "publish/broker_url.h"

#include <gtest/gtest.h>

using platform::mqtt::BrokerUrl;
using platform::mqtt::ParseBrokerUrl;

namespace
{

struct AcceptedCase {
    const char *name;
    const char *url;
    bool tls;
    const char *host;
    int port;
    const char *user;
    const char *prefix;
};

void PrintTo(const AcceptedCase &c, std::ostream *out)
{
    *out << c.url;
}

class AcceptedUrl : public testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedUrl, GivesItsParts)
{
    const AcceptedCase &c = GetParam();
    const auto parsed = ParseBrokerUrl(QString::fromUtf8(c.url));
    ASSERT_TRUE(parsed.url) << parsed.error.toStdString();
    EXPECT_EQ(parsed.url->tls, c.tls);
    EXPECT_EQ(parsed.url->host, QString::fromUtf8(c.host));
    EXPECT_EQ(parsed.url->port, c.port);
    EXPECT_EQ(parsed.url->user, QString::fromUtf8(c.user));
    EXPECT_EQ(parsed.url->prefix, QString::fromUtf8(c.prefix));
    EXPECT_TRUE(parsed.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    BrokerUrl, AcceptedUrl,
    testing::Values(
        AcceptedCase{"PlainDefaultPort", "mqtt://pi.local/lab/bench3", false, "pi.local", 1883, "",
                     "lab/bench3"},
        AcceptedCase{"TlsDefaultPort", "mqtts://broker.example/lab", true, "broker.example", 8883,
                     "", "lab"},
        AcceptedCase{"PortAndUser", "mqtt://bench3@10.0.0.2:1884/lab/bench3", false, "10.0.0.2",
                     1884, "bench3", "lab/bench3"},
        AcceptedCase{"SchemeInCapitals", "MQTTS://h/p", true, "h", 8883, "", "p"},
        AcceptedCase{"Ipv6WithPort", "mqtt://[::1]:1999/p", false, "::1", 1999, "", "p"},
        AcceptedCase{"Ipv6DefaultPort", "mqtts://[fe80::2]/p", true, "fe80::2", 8883, "", "p"},
        AcceptedCase{"TrailingSlashDropped", "mqtt://h/lab/bench3/", false, "h", 1883, "",
                     "lab/bench3"},
        AcceptedCase{"AtSignInsideTopic", "mqtt://h:1883/lab@home", false, "h", 1883, "",
                     "lab@home"},
        AcceptedCase{"HighestPort", "mqtt://h:65535/p", false, "h", 65535, "", "p"},
        AcceptedCase{"UnicodeTopic", "mqtt://h/laboratorio/año", false, "h", 1883, "",
                     "laboratorio/año"},
        // The path is a URL's: its escapes are the characters they stand for.
        AcceptedCase{"EscapedSpace", "mqtt://h/lab/Puesto%203", false, "h", 1883, "",
                     "lab/Puesto 3"},
        AcceptedCase{"EscapedUtf8", "mqtt://h/lab/Bego%C3%B1a%2525", false, "h", 1883, "",
                     "lab/Begoña%25"}),
    [](const auto &info) { return info.param.name; });

struct RefusedCase {
    const char *name;
    const char *url;
    const char *reasonPart;
};

void PrintTo(const RefusedCase &c, std::ostream *out)
{
    *out << c.url;
}

class RefusedUrl : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedUrl, SaysWhy)
{
    const RefusedCase &c = GetParam();
    const auto parsed = ParseBrokerUrl(QString::fromUtf8(c.url));
    EXPECT_FALSE(parsed.url);
    EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.reasonPart)))
        << parsed.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BrokerUrl, RefusedUrl,
    testing::Values(RefusedCase{"NoScheme", "pi.local/lab", "mqtt:// or mqtts://"},
                    RefusedCase{"OtherScheme", "tcp://pi.local/lab", "mqtt:// or mqtts://"},
                    RefusedCase{"EmptyHost", "mqtt:///lab", "no broker host"},
                    RefusedCase{"EmptyHostWithPort", "mqtt://:1883/lab", "no broker host"},
                    RefusedCase{"PortZero", "mqtt://h:0/lab", "port"},
                    RefusedCase{"PortTooBig", "mqtt://h:65536/lab", "port"},
                    RefusedCase{"PortNotANumber", "mqtt://h:abc/lab", "port"},
                    RefusedCase{"PortEmpty", "mqtt://h:/lab", "port"},
                    RefusedCase{"NoPrefix", "mqtt://h", "no topic prefix"},
                    RefusedCase{"SlashOnlyPrefix", "mqtt://h/", "no topic prefix"},
                    RefusedCase{"PlusWildcard", "mqtt://h/lab/+", "wildcards"},
                    RefusedCase{"HashWildcard", "mqtt://h/lab/#", "wildcards"},
                    RefusedCase{"BrokerTopic", "mqtt://h/$SYS/x", "belong to the broker"},
                    RefusedCase{"EmptyLevel", "mqtt://h/lab//x", "empty level"},
                    RefusedCase{"LeadingEmptyLevel", "mqtt://h//lab", "empty level"},
                    RefusedCase{"TrailingEmptyLevel", "mqtt://h/lab//", "empty level"},
                    RefusedCase{"PercentAlone", "mqtt://h/lab/50%", "%XX"},
                    RefusedCase{"PercentNotHex", "mqtt://h/lab/a%zzb", "%XX"},
                    RefusedCase{"PercentCutShort", "mqtt://h/lab/a%2", "%XX"},
                    RefusedCase{"EscapedBytesNotUtf8", "mqtt://h/lab/a%C3", "UTF-8"},
                    RefusedCase{"EscapedWildcard", "mqtt://h/lab/%2B", "wildcards"},
                    RefusedCase{"EscapedEmptyLevel", "mqtt://h/lab/%2Fx", "empty level"},
                    RefusedCase{"EscapedControl", "mqtt://h/lab/a%00b", "control character"},
                    RefusedCase{"EmptyUser", "mqtt://@h/lab", "user name"},
                    RefusedCase{"SpaceInHost", "mqtt://my host/lab", "broker host"},
                    RefusedCase{"UnclosedIpv6", "mqtt://[::1/lab", "]"},
                    RefusedCase{"Password", "mqtt://bench:secret@h/lab", "--password-file"}),
    [](const auto &info) { return info.param.name; });

// A password typed into the URL, in every shape that could reach a message: refused with the
// way to give it instead, and never repeated.
TEST(BrokerUrl, PasswordIsRefusedAndNeverRepeated)
{
    for (const char *url :
         {"mqtt://bench:S3cr3tWord@h/lab", "mqtts://bench:S3cr3tWord@h:8883/lab",
          "mqtt://bench:S3cr3tWord@[::1]/lab", "mqtt://bench:S3cr3tWord@/lab",
          "mqtt://bench:S3cr3tWord@h", "mqtt://bench:S3cr3t/Word@h/lab",
          "mqtt://bench:S3cr3t@Word@h/lab", "mqtt://bench:S3cr3tWord@h:99999/#"}) {
        const auto parsed = ParseBrokerUrl(QString::fromUtf8(url));
        EXPECT_FALSE(parsed.url) << url;
        EXPECT_TRUE(parsed.error.contains(QStringLiteral("METER_MQTT_PASSWORD"))) << url;
        EXPECT_FALSE(parsed.error.contains(QStringLiteral("S3cr3t"))) << url;
    }
}

TEST(BrokerUrl, TextSpellsTheDefaultPortOut)
{
    EXPECT_EQ(ParseBrokerUrl(QStringLiteral("mqtt://u@pi.local/lab/b3")).url->Text(),
              QStringLiteral("mqtt://u@pi.local:1883/lab/b3"));
    EXPECT_EQ(ParseBrokerUrl(QStringLiteral("mqtts://[::1]/p")).url->Endpoint(),
              QStringLiteral("[::1]:8883"));
}

} // namespace
