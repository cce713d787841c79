#pragma once

#include "publish/mqtt_publisher.h"

#include <QString>

#include <cstddef>

namespace platform
{

// What the window's marks say of what it does with its readings besides showing them, in the
// windows' language: the marks' tooltips and what assistive technology reads of them.

// The marks' names: "Grabación", "Publicación".
QString RecordingMarkName();
QString PublishingMarkName();

// "Grabando en /home/ana/Labs/run.csv": the whole path, which the menu shortens to its name.
QString RecordingMarkText(const QString &path);

// The broker's state for the user: connected; connecting, or away, with the readings that wait
// for it; or the login refused (publishing has ended). brokerUrl as the user gave it, without a
// password (a URL never carries one).
QString PublishingMarkText(const QString &brokerUrl, mqtt::MqttPublisher::State state,
                           std::size_t waiting);

} // namespace platform
