#pragma once

#include "core/record_line.h"
#include "publish/publish_options.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform
{

namespace mqtt
{
class MqttPublisher;
}

// Publishing from a window: every reading the window takes (its ReadingTaken) goes to an MQTT
// broker while publishing, started from the command line or the menu and stopped from the menu
// or by closing the window. The broker's trouble and a refused login are said on standard error,
// never in a box; the window goes on measuring and recording whatever the broker does.
class WindowPublishing
{
  public:
    // How long a stop lets the readings still waiting and then "offline" reach the broker. A
    // broker that is up confirms both within a few round trips (milliseconds on a LAN, well
    // under a second over a slow Wi-Fi link); one that is away is not waited for at all, and one
    // that stalls gets its "offline" as this client's last will anyway. So a second loses nothing
    // a longer wait would save, and keeps a stalled broker from holding the window.
    static constexpr std::chrono::milliseconds StopBound{1000};

    WindowPublishing();
    ~WindowPublishing();

    // The window's pace: ten minutes of its readings wait for a broker that is away.
    void SetReadingPace(std::chrono::milliseconds perReading) { pace_ = perReading; }
    // METER_MQTT_PASSWORD as the program found it at start (the environment no longer holds
    // it): the login of a lab address that names a user.
    void SetEnvironmentPassword(std::optional<QByteArray> password);
    const std::optional<QByteArray> &EnvironmentPassword() const { return environmentPassword_; }

    // Publishes from now on to the broker of options; nothing while publishing already.
    void Start(const mqtt::PublishOptions &options);
    // Lets what waits and "offline" go out within StopBound, and ends publishing.
    void Stop();
    // Nothing when not publishing.
    void Publish(const core::RecordEntry &reading);

    // Publishing, connected or not, or refused by the broker until stopped.
    bool Active() const { return publisher_ != nullptr; }
    // The publisher while publishing, else none.
    mqtt::MqttPublisher *Publisher() const { return publisher_.get(); }

    // Called whenever publishing starts or ends, so that what shows it can follow.
    void SetChangeNotice(std::function<void()> notice) { changed_ = std::move(notice); }

  private:
    void changed() const;

    std::chrono::milliseconds pace_{100};
    std::optional<QByteArray> environmentPassword_;
    std::unique_ptr<mqtt::MqttPublisher> publisher_;
    std::function<void()> changed_;
};

} // namespace platform
