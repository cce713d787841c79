/*
 * Numbers the readings a test publishes and recovers those numbers from the payloads that arrive,
 * so that a whole run can be compared with a Range. The fixture owns one publisher at a time and
 * records its lines, states and refused logins, which the wait and count helpers and the tests
 * then look at. MakePublisher has to come before WaitForState, which uses the publisher without a
 * check.
 */
#pragma once

#include "core/reading.h"
#include "core/record_line.h"
#include "publish/mqtt_publisher.h"

#include "tests/support/event_wait.h"
#include "tests/support/mqtt_subscriber.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A reading of the given input whose raw value numbers it, so that order and gaps show.
inline core::RecordEntry NumberedReading(int input, int number)
{
    core::RecordEntry entry;
    entry.utcMilliseconds = 1772399109000 + number;
    entry.utcOffsetMinutes = -180;
    entry.input = input;
    entry.reading = static_cast<std::uint16_t>(number);
    // The same number as its two bytes, so volts and reading agree: 512 gives 2 and 0.
    entry.volts = core::ReadingToVolts(std::uint8_t(number >> 8), std::uint8_t(number & 0xff));
    return entry;
}

// The reading numbers in the payloads, in the order they came.
inline std::vector<int> ReadingNumbers(const std::vector<QByteArray> &payloads)
{
    std::vector<int> numbers;
    for (const QByteArray &payload : payloads) {
        const auto parsed = core::ParseRecordLine(payload.toStdString());
        // A payload that does not parse stays in the list as -1, which no 16-bit reading can be,
        // so it shows as a mismatch and not as a gap.
        numbers.push_back(parsed ? parsed->reading : -1);
    }
    return numbers;
}

// Each number at its first arrival: what a subscriber that drops repeats sees.
inline std::vector<int> FirstArrivals(const std::vector<int> &numbers)
{
    std::vector<int> first;
    for (int n : numbers) {
        // 1, 2, 2, 1, 3 becomes 1, 2, 3; the order of first arrival is kept.
        if (std::find(first.begin(), first.end(), n) == first.end())
            first.push_back(n);
    }
    return first;
}

// Both ends are included: Range(1, 3) is 1, 2, 3. It is empty when from is above to.
inline std::vector<int> Range(int from, int to)
{
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.push_back(n);
    return numbers;
}

inline platform::mqtt::PublishOptions OptionsFor(const QString &url, int qos = 1,
                                                 const QString &caFile = {},
                                                 std::optional<QByteArray> password = {})
{
    const auto parsed = platform::mqtt::ParseBrokerUrl(url);
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(parsed.url) << parsed.error.toStdString();
    platform::mqtt::PublishOptions options;
    if (parsed.url)
        options.broker = *parsed.url;
    options.qos = qos;
    options.caFile = caFile;
    options.password = std::move(password);
    return options;
}

// A publisher in the test's own thread, as a window holds one: its lines and states recorded.
class PublisherFixture : public testing::Test
{
  protected:
    using State = platform::mqtt::MqttPublisher::State;

    // A second call destroys the publisher before it, so an older reference must not be used
    // again; the recorded lists carry on uncleared.
    platform::mqtt::MqttPublisher &MakePublisher(const platform::mqtt::PublishOptions &options,
                                                 std::size_t capacity = 1000)
    {
        publisher_ = std::make_unique<platform::mqtt::MqttPublisher>(options, capacity);
        publisher_->SetMessageSink([this](const QString &line) { lines_ << line; });
        QObject::connect(publisher_.get(), &platform::mqtt::MqttPublisher::StateChanged,
                         [this](State state) { states_.push_back(state); });
        QObject::connect(publisher_.get(), &platform::mqtt::MqttPublisher::LoginRefused,
                         [this](const QString &reason) { refusals_ << reason; });
        return *publisher_;
    }

    bool WaitForState(State state)
    {
        return WaitUntil([&] { return publisher_->CurrentState() == state; });
    }

    // Counts entries into Waiting over the whole test, so a connection that was up and got lost
    // counts too.
    int FailedAttempts() const
    {
        return int(std::count(states_.begin(), states_.end(), State::Waiting));
    }

    QStringList LinesWith(const QString &text) const { return lines_.filter(text); }

    void TearDown() override
    {
        // Null when a test ended before MakePublisher. Members are destroyed in reverse order, the
        // lists before the publisher, so it is stopped here while its callbacks still have lists
        // to write to.
        if (publisher_)
            publisher_->Stop();
    }

    std::unique_ptr<platform::mqtt::MqttPublisher> publisher_;
    QStringList lines_;
    QStringList refusals_;
    std::vector<State> states_;
};
