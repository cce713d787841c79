/*
 * Publishing lasts as long as publisher_ exists: Start creates it, Stop destroys it, and both then
 * call the change notice.
 */
#include "window/window_publishing.h"

#include "publish/mqtt_publisher.h"
#include "shell/application.h"

namespace platform
{

WindowPublishing::WindowPublishing() = default;

// Defined here, where MqttPublisher is a complete type, as unique_ptr needs to delete it.
WindowPublishing::~WindowPublishing() = default;

void WindowPublishing::SetEnvironmentPassword(std::optional<QByteArray> password)
{
    environmentPassword_ = std::move(password);
}

void WindowPublishing::Start(const mqtt::PublishOptions &options)
{
    if (publisher_)
        return;
    // A pace set after this counts only from the next Start.
    publisher_ = std::make_unique<mqtt::MqttPublisher>(options, mqtt::QueueCapacityFor(pace_));
    publisher_->SetMessageSink([](const QString &line) { Application::TellTerminal(line); });
    publisher_->Start();
    changed();
}

void WindowPublishing::Stop()
{
    if (!publisher_)
        return;
    publisher_->Stop(StopBound);
    publisher_.reset();
    // Comes after the reset, so the notice already finds Active() false.
    changed();
}

void WindowPublishing::Publish(const core::RecordEntry &reading)
{
    if (publisher_)
        publisher_->Publish(reading);
}

void WindowPublishing::changed() const
{
    if (changed_)
        changed_();
}

} // namespace platform
