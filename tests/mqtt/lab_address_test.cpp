// Joining a lab as a person types it (the address and the bench's name become a broker URL),
// and the names Home Assistant's discovery gives the benches' inputs.
#include "core/record_line.h"
#include "publish/home_assistant.h"
#include "publish/lab_address.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace
{

using platform::mqtt::BenchNameProblem;

TEST(LabAddress, EachFormMakesTheBenchsUrl)
{
    struct Case {
        const char *address;
        const char *url;
    };
    const Case cases[] = {
        {"aula3", "mqtt://aula3:1883/lab/bench7"},
        {"  aula3.local  ", "mqtt://aula3.local:1883/lab/bench7"},
        {"aula3:11883", "mqtt://aula3:11883/lab/bench7"},
        {"192.168.1.20", "mqtt://192.168.1.20:1883/lab/bench7"},
        {"fe80::1", "mqtt://[fe80::1]:1883/lab/bench7"},
        {"[::1]:1884", "mqtt://[::1]:1884/lab/bench7"},
        {"ana@aula3", "mqtt://ana@aula3:1883/lab/bench7"},
        {"aula3/fisica", "mqtt://aula3:1883/fisica/bench7"},
        {"mqtt://aula3", "mqtt://aula3:1883/lab/bench7"},
        {"mqtt://aula3:1883/", "mqtt://aula3:1883/lab/bench7"},
        {"mqtts://aula3", "mqtts://aula3:8883/lab/bench7"},
        {"mqtt://aula3:1883/escuela/lab2", "mqtt://aula3:1883/escuela/lab2/bench7"},
        // The line the lab server prints, read out whole.
        {"mqtt://aula3:1883/lab/<bench>", "mqtt://aula3:1883/lab/bench7"},
        {"mqtt://aula3:1883/<bench>", "mqtt://aula3:1883/lab/bench7"},
        {"mqtt://aula3/escuela%20norte", "mqtt://aula3:1883/escuela norte/bench7"},
    };
    for (const Case &c : cases) {
        const auto parsed =
            platform::mqtt::LabBrokerUrl(QString::fromUtf8(c.address), QStringLiteral("bench7"));
        ASSERT_TRUE(parsed.url) << c.address << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.url->Text().toStdString(), c.url) << c.address;
    }
}

TEST(LabAddress, WhatMakesNoBrokerIsRefused)
{
    for (const char *address : {"", "   ", "aula 3", "aula3:port", "http://aula3", "mqtt://",
                                "ana:secret@aula3", "mqtt://aula3/lab/#",
                                // Under lab/ every level is a bench, never a lab.
                                "mqtt://aula3/lab/grupo", "aula3/lab/grupo/<bench>"}) {
        const auto parsed =
            platform::mqtt::LabBrokerUrl(QString::fromUtf8(address), QStringLiteral("bench7"));
        EXPECT_FALSE(parsed.url) << address;
        EXPECT_FALSE(parsed.error.isEmpty()) << address;
        EXPECT_FALSE(parsed.error.contains(QStringLiteral("secret"))) << address;
    }
}

// The name is taken as typed: a '%' in it is that character, not the start of an escape.
TEST(LabAddress, NameIsTakenAsTyped)
{
    for (const char *name : {"50%", "Puesto%203", "a%zz"}) {
        const auto parsed =
            platform::mqtt::LabBrokerUrl(QStringLiteral("aula3"), QString::fromUtf8(name));
        ASSERT_TRUE(parsed.url) << name << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.url->prefix, QStringLiteral("lab/") + QString::fromUtf8(name));
    }
}

// A bench name is one topic level the lab takes: no level separator or wildcard, no control
// character, at most 64 bytes of UTF-8 (so 32 two-byte letters).
TEST(BenchName, OneTopicLevelOfAtMost64Bytes)
{
    struct Case {
        QString name;
        BenchNameProblem problem;
    };
    const Case cases[] = {
        {QStringLiteral("bench7"), BenchNameProblem::None},
        {QStringLiteral("pc-ana.aula3"), BenchNameProblem::None},
        {QStringLiteral("Puesto de Begoña"), BenchNameProblem::None},
        {QString(64, QLatin1Char('x')), BenchNameProblem::None},
        {QString(32, QChar(0x00f1)), BenchNameProblem::None},
        {QString(65, QLatin1Char('x')), BenchNameProblem::TooLong},
        {QString(33, QChar(0x00f1)), BenchNameProblem::TooLong},
        {QString(), BenchNameProblem::Empty},
        {QStringLiteral("lab/7"), BenchNameProblem::TopicCharacter},
        {QStringLiteral("b+"), BenchNameProblem::TopicCharacter},
        {QStringLiteral("#"), BenchNameProblem::TopicCharacter},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), BenchNameProblem::ControlCharacter},
        {QStringLiteral("a\tb"), BenchNameProblem::ControlCharacter},
        {QStringLiteral("a") + QChar(0x85), BenchNameProblem::ControlCharacter},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::mqtt::CheckBenchName(c.name), c.problem) << c.name.toStdString();
}

// Node identifiers hold only [a-zA-Z0-9_-]; a prefix that needed more than "/" replaced gets a
// hash, so that two benches whose names differ only there never share a node.
TEST(HomeAssistantDiscovery, NodeIdsAreSafeStableAndDistinct)
{
    using platform::mqtt::HomeAssistantNodeId;
    EXPECT_EQ(HomeAssistantNodeId("lab/bench3"), QByteArray("lab_bench3"));
    EXPECT_EQ(HomeAssistantNodeId("lab/pc-ana_2"), QByteArray("lab_pc-ana_2"));
    const QRegularExpression safe(QStringLiteral("^[a-zA-Z0-9_-]+$"));
    std::set<QByteArray> ids;
    for (const QByteArray prefix :
         {"lab/bench 3", "lab/bench.3", "lab/bench_3", "lab/Bego\xc3\xb1" "a", "lab/<b>"}) {
        const QByteArray id = HomeAssistantNodeId(prefix);
        EXPECT_TRUE(safe.match(QString::fromLatin1(id)).hasMatch()) << id.toStdString();
        EXPECT_EQ(HomeAssistantNodeId(prefix), id) << "stable";
        EXPECT_TRUE(ids.insert(id).second)
            << prefix.toStdString() << " shares " << id.toStdString();
    }
    EXPECT_TRUE(HomeAssistantNodeId("lab/bench 3").startsWith("lab_bench_3_"));
    EXPECT_EQ(platform::mqtt::HomeAssistantConfigTopic("lab/bench3", core::NoInput),
              QByteArray("homeassistant/sensor/lab_bench3/reading/config"));
    EXPECT_EQ(platform::mqtt::HomeAssistantConfigTopic("lab/bench3", 2),
              QByteArray("homeassistant/sensor/lab_bench3/A2/config"));
}

// Only "online" as Home Assistant starts calls for the configurations again.
TEST(HomeAssistantDiscovery, OnlyABirthAsItHappensCallsForThemAgain)
{
    using platform::mqtt::IsHomeAssistantBirth;
    EXPECT_TRUE(IsHomeAssistantBirth("homeassistant/status", "online", 6, false));
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status", "online", 6, true)) << "retained";
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status", "offline", 7, false));
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status", "online ", 7, false));
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status", "onl", 3, false));
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status", nullptr, 0, false));
    EXPECT_FALSE(IsHomeAssistantBirth("homeassistant/status/x", "online", 6, false));
    EXPECT_FALSE(IsHomeAssistantBirth(nullptr, "online", 6, false));
}

} // namespace
