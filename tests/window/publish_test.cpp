// Both meter windows publishing their readings to a real Mosquitto broker: the topics and
// payloads a subscriber sees, "offline" when the window closes, and a broker that is away or
// refuses the login costing the window nothing: one line on standard error, no box.
#include "core/record_line.h"
#include "publish/broker_url.h"
#include "publish/mqtt_publisher.h"
#include "quadmeter/tform1.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/record_file.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/window_steps.h"
#include "unimeter/tform1.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace
{

using State = platform::mqtt::MqttPublisher::State;

const QStringList FourReadings{"--reading", "0=93",  "--reading", "1=372",
                               "--reading", "2=652", "--reading", "3=1000"};
const std::map<int, std::uint16_t> BoardReadings{{0, 93}, {1, 372}, {2, 652}, {3, 1000}};
const QByteArray Prefix = "lab/bench3";

platform::mqtt::PublishOptions publishOptions(const QString &url,
                                              std::optional<QByteArray> password = {})
{
    platform::mqtt::PublishOptions options;
    const auto parsed = platform::mqtt::ParseBrokerUrl(url);
    EXPECT_TRUE(parsed.url) << parsed.error.toStdString();
    if (parsed.url)
        options.broker = *parsed.url;
    options.password = std::move(password);
    return options;
}

QByteArray jsonLine(const core::RecordEntry &entry)
{
    QByteArray line = QByteArray::fromStdString(core::RecordLine(entry, core::RecordFormat::Jsonl));
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

// A meter window on a simulated board of its own, with its boxes recorded, its standard error
// caught, and every reading it takes kept in the order taken.
template <class Form> class WindowPublishing : public testing::Test
{
  protected:
    static constexpr bool Unimeter = std::is_same_v<Form, unimeter::TForm1>;

    void SetUp() override
    {
        ASSERT_TRUE(board.Started()) << board.Errors().toStdString();
        ports.emplace("METER_PORTS", board.Path().toLocal8Bit());
        form = std::make_unique<Form>();
        QObject::connect(form.get(), &platform::TMeterForm::ReadingTaken, form.get(),
                         [this](const core::RecordEntry &entry) { taken.push_back(entry); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        ports.reset();
    }

    void connectBoard()
    {
        PickCom1(*form);
        QTest::mouseClick(form->Boton1, Qt::LeftButton);
        ASSERT_EQ(form->Connected, 1);
    }
    bool takesMore(std::size_t count)
    {
        const std::size_t target = taken.size() + count;
        return WaitUntil([&] { return taken.size() >= target; });
    }
    // The topic of each input the window reads: prefix/reading for unimeter, whose input is
    // not known, prefix/A0..A3 for quadmeter.
    std::map<int, QByteArray> topics() const
    {
        if (Unimeter)
            return {{core::NoInput, Prefix + "/reading"}};
        return {{0, Prefix + "/A0"}, {1, Prefix + "/A1"}, {2, Prefix + "/A2"}, {3, Prefix + "/A3"}};
    }
    // The JSON lines of the readings the window took of one input, in order.
    std::vector<QByteArray> linesTaken(int input) const
    {
        std::vector<QByteArray> lines;
        for (const core::RecordEntry &entry : taken)
            if (entry.input == input)
                lines.push_back(jsonLine(entry));
        return lines;
    }
    QStringList brokerLines() const { return err.LinesWith(QStringLiteral("MQTT broker")); }

    BoardsimProcess board{FourReadings};
    BoxRecorder boxes;
    StderrCapture err;
    std::optional<EnvScope> ports;
    std::unique_ptr<Form> form;
    std::vector<core::RecordEntry> taken;
};

using MeterForms = testing::Types<unimeter::TForm1, quadmeter::TForm1>;

struct MeterFormNames {
    template <class Form> static std::string GetName(int)
    {
        return std::is_same_v<Form, unimeter::TForm1> ? "unimeter" : "quadmeter";
    }
};

TYPED_TEST_SUITE(WindowPublishing, MeterForms, MeterFormNames);

// Every reading goes out on its input's topic, its payload byte for byte the JSON line a jsonl
// record holds for it, in the order taken; the status is "online" while the window runs and
// "offline" once it is closed.
TYPED_TEST(WindowPublishing, EachReadingOnItsTopicAsItsJsonLine)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber subscriber(broker.Port(), Prefix + "/#");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    this->form->PublishTo(publishOptions(broker.Url(QString::fromLatin1(Prefix))));
    ASSERT_NO_FATAL_FAILURE(this->connectBoard());

    const auto topics = this->topics();
    const auto threeOnEachTopic = [&] {
        for (const auto &[input, topic] : topics)
            if (subscriber.Payloads(topic).size() < 3)
                return false;
        return true;
    };
    ASSERT_TRUE(WaitUntil(threeOnEachTopic)) << subscriber.Count() << " messages";
    for (const auto &[input, topic] : topics) {
        const std::vector<QByteArray> payloads = subscriber.Payloads(topic);
        const std::vector<QByteArray> lines = this->linesTaken(input);
        ASSERT_LE(payloads.size(), lines.size()) << topic.toStdString();
        for (std::size_t i = 0; i < payloads.size(); ++i)
            EXPECT_EQ(payloads[i].toStdString(), lines[i].toStdString())
                << topic.toStdString() << " message " << i;
        // The right input behind each topic: the board's reading of that input is among them
        // (unimeter reads A0, the board's input after a reset).
        const std::uint16_t expected = BoardReadings.at(input == core::NoInput ? 0 : input);
        EXPECT_TRUE(std::any_of(payloads.begin(), payloads.end(), [&](const QByteArray &p) {
            const auto parsed = core::ParseRecordLine(p.toStdString());
            return parsed && parsed->reading == expected;
        })) << topic.toStdString();
    }
    for (const ReceivedMessage &m : subscriber.Messages())
        EXPECT_TRUE(m.topic == Prefix + "/status" ||
                    std::any_of(topics.begin(), topics.end(),
                                [&](const auto &t) { return t.second == m.topic; }))
            << "stray topic " << m.topic.toStdString();
    EXPECT_EQ(subscriber.Payloads(Prefix + "/status"), std::vector<QByteArray>{"online"});

    this->form.reset();
    EXPECT_TRUE(WaitUntil([&] {
        const auto status = subscriber.Payloads(Prefix + "/status");
        return !status.empty() && status.back() == "offline";
    })) << "offline once the window is closed";
    EXPECT_TRUE(this->boxes.boxes.empty());
    EXPECT_TRUE(this->brokerLines().isEmpty()) << this->brokerLines().join('\n').toStdString();
}

using QuadmeterPublishing = WindowPublishing<quadmeter::TForm1>;
using UnimeterPublishing = WindowPublishing<unimeter::TForm1>;

// No broker at the start: one line on standard error, no box, and the window measures and
// records on. When the broker comes, one line says so and the readings go out.
TEST_F(QuadmeterPublishing, BrokerAwayAtStartIsOneLineAndNoBox)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    broker.Kill(); // its port is known and nothing listens there
    const QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("run.csv"));
    form->RecordTo(record);
    form->PublishTo(publishOptions(broker.Url(QString::fromLatin1(Prefix))));
    ASSERT_NO_FATAL_FAILURE(connectBoard());

    // Some seconds of readings: time for the publisher to have tried more than once.
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(record).size() >= 60; }));
    EXPECT_EQ(form->Connected, 1);
    EXPECT_NE(form->Publisher()->CurrentState(), State::Online);
    ASSERT_EQ(brokerLines().size(), 1) << brokerLines().join('\n').toStdString();
    EXPECT_TRUE(brokerLines().constFirst().startsWith(
        QStringLiteral("MQTT broker 127.0.0.1:%1: ").arg(broker.Port())))
        << brokerLines().constFirst().toStdString();
    EXPECT_TRUE(boxes.boxes.empty());

    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber subscriber(broker.Port(), Prefix + "/A0");
    ASSERT_TRUE(subscriber.WaitSubscribed());
    // The line reaches the window's thread by its own way, maybe after the readings.
    ASSERT_TRUE(
        WaitUntil([&] { return subscriber.Count() >= 3 && brokerLines().size() >= 2; }));
    ASSERT_EQ(brokerLines().size(), 2) << brokerLines().join('\n').toStdString();
    EXPECT_TRUE(brokerLines().at(1).contains(QStringLiteral("connected again")))
        << brokerLines().at(1).toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(RecordFileIsWhole(record));
}

// A broker that turns the login down: one line on standard error that never holds the
// password, no box, and the window goes on measuring without publishing.
TEST_F(UnimeterPublishing, RefusedLoginIsOneLineAndTheWindowGoesOn)
{
    const QByteArray wrong = "not-the-pw-4711";
    MosquittoBroker broker(BrokerSetup::WithUsers({{"ana", "right-pw-0815"}}));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    form->PublishTo(publishOptions(broker.Url(QString::fromLatin1(Prefix), "ana"), wrong));
    ASSERT_NO_FATAL_FAILURE(connectBoard());

    ASSERT_TRUE(WaitUntil([&] { return form->Publisher()->CurrentState() == State::Refused; }));
    ASSERT_TRUE(takesMore(10)) << "the window measures on";
    EXPECT_EQ(form->Connected, 1);
    ASSERT_EQ(brokerLines().size(), 1) << brokerLines().join('\n').toStdString();
    EXPECT_TRUE(brokerLines().constFirst().contains(QStringLiteral("login refused")))
        << brokerLines().constFirst().toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
    form.reset();
    EXPECT_FALSE(err.Text().contains(wrong)) << "the password on standard error";
}

} // namespace
