// Home Assistant's MQTT discovery against a real Mosquitto broker: a retained configuration per
// input published, after every connect, and again when Home Assistant says it has started.
#include "tests/mqtt/publisher_fixture.h"

#include "tests/support/mosquitto_broker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>

using platform::mqtt::MqttPublisher;

namespace
{

const QByteArray Configs = "homeassistant/sensor/lab_bench3/";

// The configurations a subscriber holds, by topic: the last of each.
std::map<QByteArray, ReceivedMessage> configsSeen(const MqttSubscriber &subscriber)
{
    std::map<QByteArray, ReceivedMessage> configs;
    for (const ReceivedMessage &m : subscriber.Messages())
        if (m.topic.endsWith("/config"))
            configs[m.topic] = m;
    return configs;
}

std::size_t configCount(const MqttSubscriber &subscriber)
{
    const std::vector<ReceivedMessage> messages = subscriber.Messages();
    return std::size_t(
        std::count_if(messages.begin(), messages.end(),
                      [](const ReceivedMessage &m) { return m.topic.endsWith("/config"); }));
}

// What Home Assistant publishes, as mosquitto_pub does it (QoS 1: the broker has it on return).
bool publishOnce(const MosquittoBroker &broker, const QByteArray &topic, const QByteArray &payload)
{
    return QProcess::execute(QStringLiteral("mosquitto_pub"),
                             {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(broker.Port()),
                              QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"),
                              QString::fromUtf8(topic), QStringLiteral("-m"),
                              QString::fromUtf8(payload)}) == 0;
}

class Discovery : public PublisherFixture
{
  protected:
    MqttPublisher &announcingPublisher()
    {
        platform::mqtt::PublishOptions options =
            OptionsFor(broker.Url(QStringLiteral("lab/bench3")));
        options.announceHomeAssistant = true;
        MqttPublisher &publisher = MakePublisher(options);
        publisher.Start();
        return publisher;
    }

    MosquittoBroker broker;
};

// Each input published, and only those, gets a retained configuration that a subscriber coming
// later finds: a voltage sensor of the bench's device whose value is the readings' volts,
// available while the bench's status says online. A broker that lost them (restarted without
// persistence) has them again once the publisher is back.
TEST_F(Discovery, EachInputPublishedIsAnnouncedRetainedAfterEveryConnect)
{
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber readings(broker.Port(), "lab/bench3/#");
    ASSERT_TRUE(readings.WaitSubscribed());
    MqttPublisher &publisher = announcingPublisher();
    for (const core::RecordEntry &reading :
         {NumberedReading(0, 1), NumberedReading(2, 2), NumberedReading(0, 3)})
        publisher.Publish(reading);
    ASSERT_TRUE(WaitUntil([&] { return readings.Payloads("lab/bench3/A0").size() == 2; }));

    MqttSubscriber later(broker.Port(), "homeassistant/#");
    ASSERT_TRUE(later.WaitSubscribed());
    ASSERT_TRUE(WaitUntil([&] { return configsSeen(later).size() == 2; }));
    const auto configs = configsSeen(later);
    ASSERT_EQ(configs.count(Configs + "A0/config"), 1u);
    ASSERT_EQ(configs.count(Configs + "A2/config"), 1u);
    for (const auto &[topic, message] : configs)
        EXPECT_TRUE(message.retained) << topic.toStdString();

    QJsonParseError error;
    const QJsonObject a2 =
        QJsonDocument::fromJson(configs.at(Configs + "A2/config").payload, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(a2.value("device_class").toString(), "voltage");
    EXPECT_EQ(a2.value("unit_of_measurement").toString(), "V");
    EXPECT_EQ(a2.value("state_class").toString(), "measurement");
    EXPECT_EQ(a2.value("state_topic").toString(), "lab/bench3/A2");
    EXPECT_EQ(a2.value("value_template").toString(), "{{ value_json.volts }}");
    EXPECT_EQ(a2.value("availability_topic").toString(), "lab/bench3/status");
    EXPECT_EQ(a2.value("payload_available").toString(), "online");
    EXPECT_EQ(a2.value("payload_not_available").toString(), "offline");
    EXPECT_EQ(a2.value("unique_id").toString(), "meters_lab_bench3_A2");
    const QJsonObject device = a2.value("device").toObject();
    EXPECT_EQ(device.value("name").toString(), "bench3");
    EXPECT_EQ(device.value("identifiers").toArray(), QJsonArray{"meters_lab_bench3"});
    const QJsonObject a0 =
        QJsonDocument::fromJson(configs.at(Configs + "A0/config").payload).object();
    EXPECT_EQ(a0.value("unique_id").toString(), "meters_lab_bench3_A0");
    EXPECT_EQ(a0.value("device").toObject(), device) << "one device per bench";

    broker.Kill();
    ASSERT_TRUE(WaitForState(State::Waiting));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitForState(State::Online));
    MqttSubscriber afterRestart(broker.Port(), "homeassistant/#");
    ASSERT_TRUE(afterRestart.WaitSubscribed());
    ASSERT_TRUE(WaitUntil([&] { return configsSeen(afterRestart).size() == 2; }))
        << configsSeen(afterRestart).size();
}

// Home Assistant says "online" on homeassistant/status as it starts: every configuration goes
// out again, the input announced since included.
TEST_F(Discovery, AnnouncedAgainWhenHomeAssistantStarts)
{
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "homeassistant/sensor/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher = announcingPublisher();
    publisher.Publish(NumberedReading(1, 5));
    ASSERT_TRUE(WaitUntil([&] { return configCount(watcher) == 1; }));
    publisher.Publish(NumberedReading(core::NoInput, 6));
    ASSERT_TRUE(WaitUntil([&] { return configCount(watcher) == 2; }));

    ASSERT_TRUE(publishOnce(broker, "homeassistant/status", "online"));
    ASSERT_TRUE(WaitUntil([&] { return configCount(watcher) == 4; })) << configCount(watcher);
    const auto configs = configsSeen(watcher);
    EXPECT_EQ(configs.count(Configs + "A1/config"), 1u);
    EXPECT_EQ(configs.count(Configs + "reading/config"), 1u);
    EXPECT_EQ(configs.size(), 2u);
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
}

// Without --announce nothing goes to Home Assistant's topics.
TEST_F(Discovery, NothingWithoutBeingAsked)
{
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber everything(broker.Port(), "#");
    ASSERT_TRUE(everything.WaitSubscribed());
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/bench3"))));
    publisher.Start();
    publisher.Publish(NumberedReading(0, 7));
    ASSERT_TRUE(WaitUntil([&] { return everything.Payloads("lab/bench3/A0").size() == 1; }));
    for (const ReceivedMessage &m : everything.Messages())
        EXPECT_TRUE(m.topic.startsWith("lab/bench3/")) << m.topic.toStdString();
}

} // namespace
