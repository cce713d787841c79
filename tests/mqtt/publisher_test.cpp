#include "tests/mqtt/publisher_fixture.h"

#include "tests/support/durable_watch.h"
#include "tests/support/mosquitto_broker.h"

using platform::mqtt::MqttPublisher;

namespace
{

QByteArray jsonLine(const core::RecordEntry &entry)
{
    std::string line = core::RecordLine(entry, core::RecordFormat::Jsonl);
    line.pop_back();
    return QByteArray::fromStdString(line);
}

class Publishing : public PublisherFixture, public testing::WithParamInterface<int>
{
};

// Each input on its own topic, the unknown input on prefix/reading, each payload exactly the
// JSON record line; at either QoS.
TEST_P(Publishing, EveryReadingOnItsTopicAsItsJsonLine)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/bench1/#");
    ASSERT_TRUE(watcher.WaitSubscribed());

    MqttPublisher &publisher =
        MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/bench1")), GetParam()));
    publisher.Start();
    const std::vector<core::RecordEntry> readings = {NumberedReading(0, 0),
                                                     NumberedReading(1, 512),
                                                     NumberedReading(2, 1023),
                                                     NumberedReading(3, 77),
                                                     NumberedReading(core::NoInput, 300),
                                                     NumberedReading(2, 1)};
    for (const core::RecordEntry &reading : readings)
        publisher.Publish(reading);

    const auto readingMessages = [&] {
        std::vector<ReceivedMessage> found;
        for (const ReceivedMessage &m : watcher.Messages()) {
            if (!m.topic.endsWith("/status"))
                found.push_back(m);
        }
        return found;
    };
    ASSERT_TRUE(WaitUntil([&] { return readingMessages().size() >= readings.size(); }))
        << lines_.join(QLatin1Char(10)).toStdString();
    const std::vector<ReceivedMessage> got = readingMessages();
    const QByteArray topics[] = {"lab/bench1/A0", "lab/bench1/A1",      "lab/bench1/A2",
                                 "lab/bench1/A3", "lab/bench1/reading", "lab/bench1/A2"};
    ASSERT_EQ(got.size(), readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(got[i].topic, topics[i]) << i;
        EXPECT_EQ(got[i].payload, jsonLine(readings[i])) << i;
        EXPECT_FALSE(got[i].retained) << i;
    }
    EXPECT_EQ(watcher.Payloads("lab/bench1/status"), std::vector<QByteArray>{"online"});
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
    EXPECT_EQ(publisher.CurrentState(), State::Online);
}

INSTANTIATE_TEST_SUITE_P(Mqtt, Publishing, testing::Values(1, 0),
                         [](const auto &info) { return "Qos" + std::to_string(info.param); });

using Status = PublisherFixture;

// A subscriber that comes later learns the state from the retained status: "online" while the
// publisher is connected, "offline" after its clean end.
TEST_F(Status, RetainedOnlineThenOfflineOnACleanEnd)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b2"))));
    publisher.Start();
    ASSERT_TRUE(WaitForState(State::Online));
    for (int n = 1; n <= 50; ++n)
        publisher.Publish(NumberedReading(1, n));

    MqttSubscriber late(broker.Port(), "lab/b2/status");
    ASSERT_TRUE(WaitUntil([&] { return late.Count() >= 1; }));
    ASSERT_EQ(late.Messages().front().payload, QByteArray("online"));
    EXPECT_TRUE(late.Messages().front().retained);

    publisher.Stop();
    EXPECT_EQ(publisher.CurrentState(), State::Stopped);
    MqttSubscriber later(broker.Port(), "lab/b2/status");
    ASSERT_TRUE(WaitUntil([&] { return later.Count() >= 1; }));
    EXPECT_EQ(later.Messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(later.Messages().front().retained);
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
}

// Stop hands over every reading still waiting and lets them out before "offline": a program
// that ends right after its last reading publishes it.
TEST_F(Status, StopLetsTheLastReadingsOut)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/b3/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b3"))));
    publisher.Start();
    ASSERT_TRUE(WaitForState(State::Online));
    for (int n = 1; n <= 500; ++n)
        publisher.Publish(NumberedReading(0, n));
    publisher.Stop();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b3/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b3/status"), (std::vector<QByteArray>{"online", "offline"}));
    EXPECT_EQ(ReadingNumbers(watcher.Payloads("lab/b3/A0")), Range(1, 500));
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
}

// A stop whose bound runs out before the broker has confirmed what waits (here a broker that
// stalls) still leaves "offline" behind, as the last will the broker publishes once it reads on.
TEST_F(Status, OfflineEvenWhenTheBoundRunsOut)
{
    using namespace std::chrono_literals;
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/b4/status");
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b4"))));
    publisher.Start();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b4/status").size() >= 1; }));

    broker.Pause();
    for (int n = 1; n <= 10; ++n)
        publisher.Publish(NumberedReading(0, n));
    publisher.Stop(200ms);
    broker.Resume();
    ASSERT_EQ(LinesWith(QStringLiteral("could not be published before the end")).size(), 1)
        << lines_.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b4/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b4/status"), (std::vector<QByteArray>{"online", "offline"}));
}

// A run shorter than the broker's answer to the connection (a few readings from a cron job):
// the stop waits for the connection under way instead of dropping what waits.
TEST_F(Status, StopWhileStillConnectingWaitsForTheConnection)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/b3/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b3"))));
    publisher.Start();
    for (int n = 1; n <= 3; ++n)
        publisher.Publish(NumberedReading(0, n));
    publisher.Stop();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b3/status").size() >= 2; }));
    EXPECT_EQ(watcher.Payloads("lab/b3/status"), (std::vector<QByteArray>{"online", "offline"}));
    EXPECT_EQ(ReadingNumbers(watcher.Payloads("lab/b3/A0")), Range(1, 3));
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join('\n').toStdString();
}

using Trouble = PublisherFixture;

// Nobody at the broker's address when the program starts: one line, retries with backoff, and
// the readings of the meantime go out in order once the broker is there.
TEST_F(Trouble, UnreachableAtStartSaysSoOnceAndCatchesUp)
{
    MosquittoBroker broker(BrokerSetup::Durable());
    const auto watcher = StartWithDurableWatch(broker, "lab/b4/#");
    ASSERT_TRUE(watcher) << broker.Log().toStdString();
    broker.Kill();

    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b4"))));
    publisher.Start();
    for (int n = 1; n <= 5; ++n)
        publisher.Publish(NumberedReading(3, n));
    // Three attempts: at once, after about 1 s, after about 2 s more.
    ASSERT_TRUE(WaitUntil([&] { return FailedAttempts() >= 3; }));
    ASSERT_EQ(lines_.size(), 1) << lines_.join('\n').toStdString();
    EXPECT_TRUE(lines_[0].startsWith(
        QStringLiteral("MQTT broker 127.0.0.1:%1: cannot connect (").arg(broker.Port())))
        << lines_[0].toStdString();
    EXPECT_TRUE(lines_[0].contains(QStringLiteral("refused"))) << lines_[0].toStdString();
    EXPECT_EQ(publisher.Waiting(), 5u);

    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return watcher->Payloads("lab/b4/A3").size() >= 5; }));
    EXPECT_EQ(ReadingNumbers(watcher->Payloads("lab/b4/A3")), Range(1, 5));
    ASSERT_TRUE(WaitUntil([&] { return lines_.size() >= 2; }));
    EXPECT_TRUE(lines_[1].endsWith(QStringLiteral("connected again; 5 readings waiting go out "
                                                  "now")))
        << lines_[1].toStdString();
}

// A broker killed while readings stream and started again: the readings in flight and those of
// the outage all arrive, in order; one line for the loss, one for the return.
TEST_F(Trouble, BrokerRestartLosesNoReadingAndKeepsTheOrder)
{
    MosquittoBroker broker(BrokerSetup::Durable());
    const auto watcher = StartWithDurableWatch(broker, "lab/b5/A2");
    ASSERT_TRUE(watcher) << broker.Log().toStdString();
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b5"))));
    publisher.Start();
    ASSERT_TRUE(WaitForState(State::Online));

    for (int n = 1; n <= 200; ++n)
        publisher.Publish(NumberedReading(2, n));
    // Killed mid-stream: some of the 200 are through, some in flight, some still queued.
    ASSERT_TRUE(WaitUntil([&] { return watcher->Count() >= 20; }));
    broker.Kill();
    ASSERT_TRUE(WaitForState(State::Waiting));
    for (int n = 201; n <= 300; ++n)
        publisher.Publish(NumberedReading(2, n));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();

    const auto numbers = [&] { return ReadingNumbers(watcher->Payloads("lab/b5/A2")); };
    ASSERT_TRUE(WaitUntil([&] { return FirstArrivals(numbers()).size() >= 300; }))
        << FirstArrivals(numbers()).size();
    // QoS 1 is "at least once": what was in flight at the kill may come twice, never not.
    EXPECT_EQ(FirstArrivals(numbers()), Range(1, 300));
    EXPECT_EQ(publisher.Dropped(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return lines_.size() >= 2; }));
    EXPECT_EQ(lines_.size(), 2) << lines_.join('\n').toStdString();
    EXPECT_TRUE(lines_[0].contains(QStringLiteral(": connection lost (")))
        << lines_[0].toStdString();
    EXPECT_TRUE(lines_[1].contains(QStringLiteral(": connected again"))) << lines_[1].toStdString();
}

// Past the bound the oldest readings give way: said once, counted, and the newest arrive.
TEST_F(Trouble, QueueBoundDropsTheOldestAndSaysSoOnce)
{
    MosquittoBroker broker(BrokerSetup::Durable());
    const auto watcher = StartWithDurableWatch(broker, "lab/b6/A1");
    ASSERT_TRUE(watcher) << broker.Log().toStdString();
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b6"))), 10);
    publisher.Start();
    ASSERT_TRUE(WaitForState(State::Online));
    broker.Kill();
    ASSERT_TRUE(WaitForState(State::Waiting));

    for (int n = 1; n <= 25; ++n)
        publisher.Publish(NumberedReading(1, n));
    // The count is kept at once, the line comes through the program's event loop.
    ASSERT_TRUE(WaitUntil([&] {
        return publisher.Dropped() == 15 && !LinesWith(QStringLiteral("dropped")).isEmpty();
    }));
    EXPECT_EQ(publisher.Waiting(), 10u);
    EXPECT_EQ(LinesWith(QStringLiteral("dropped")).size(), 1) << lines_.join('\n').toStdString();
    EXPECT_TRUE(lines_.last().contains(QStringLiteral("10 readings wait for the broker; the "
                                                      "oldest are dropped from now on")))
        << lines_.last().toStdString();

    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return watcher->Payloads("lab/b6/A1").size() >= 10; }));
    EXPECT_EQ(FirstArrivals(ReadingNumbers(watcher->Payloads("lab/b6/A1"))), Range(16, 25));
    ASSERT_TRUE(WaitUntil([&] { return !LinesWith(QStringLiteral("connected again")).isEmpty(); }));
    EXPECT_TRUE(LinesWith(QStringLiteral("connected again"))[0].endsWith(
        QStringLiteral("10 readings waiting go out now, 15 readings dropped meanwhile")))
        << lines_.join('\n').toStdString();
    EXPECT_EQ(LinesWith(QStringLiteral("dropped from now on")).size(), 1);
}

// A broker that stops reading while readings stream past the bound: the hundred the connection
// holds reach it all the same, so the oldest still waiting give way, and the broker gets every
// reading not counted as dropped and none that was.
TEST_F(Trouble, PastTheBoundWhatTheConnectionHoldsIsNotDropped)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber watcher(broker.Port(), "lab/b7/A0");
    ASSERT_TRUE(watcher.WaitSubscribed());
    MqttPublisher &publisher = MakePublisher(OptionsFor(broker.Url(QStringLiteral("lab/b7"))), 150);
    publisher.Start();
    ASSERT_TRUE(WaitForState(State::Online));

    broker.Pause();
    for (int n = 1; n <= 400; ++n)
        publisher.Publish(NumberedReading(0, n));
    ASSERT_TRUE(WaitUntil([&] { return publisher.Dropped() == 250; })) << publisher.Dropped();
    broker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return publisher.Waiting() == 0; })) << publisher.Waiting();
    publisher.Stop();
    ASSERT_TRUE(WaitUntil([&] { return watcher.Payloads("lab/b7/A0").size() >= 150; }));
    std::vector<int> expected = Range(1, 100); // with the connection when the broker stopped
    for (int n : Range(351, 400))
        expected.push_back(n);
    const std::vector<int> received = ReadingNumbers(watcher.Payloads("lab/b7/A0"));
    EXPECT_EQ(received, expected) << received.size() << " received, from "
                                  << (received.empty() ? 0 : received.front()) << " to "
                                  << (received.empty() ? 0 : received.back());
    EXPECT_EQ(publisher.Dropped(), 250u);
    EXPECT_EQ(publisher.Unpublished(), 250u);
}

} // namespace
