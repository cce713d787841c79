#pragma once

#include <QByteArray>

namespace platform::mqtt
{

// Home Assistant's MQTT discovery: a retained configuration per input makes each input a voltage
// sensor of a device per bench, available while the bench's status says "online". Pure.

// Where Home Assistant says "online" when it (re)starts and wants every configuration again.
inline constexpr char HomeAssistantStatusTopic[] = "homeassistant/status";

// Whether a message is Home Assistant saying it has just started: "online" on its status topic,
// as it happens. A retained one is the broker's memory of an earlier start, answered already by
// the announcement that follows every connect.
bool IsHomeAssistantBirth(const char *topic, const void *payload, int payloadSize, bool retained);

// The discovery node of the readings under prefix: the prefix with every character other than
// [a-zA-Z0-9_-] as "_" ("lab/bench3" -> "lab_bench3"); when a character other than "/" had to be
// replaced, a short hash of the prefix follows, so that names that differ only in such
// characters never share a node.
QByteArray HomeAssistantNodeId(const QByteArray &prefix);

// homeassistant/sensor/<node>/<input level>/config for the readings of input (as ReadingTopic
// numbers it) under prefix.
QByteArray HomeAssistantConfigTopic(const QByteArray &prefix, int input);
// Its retained payload: one compact JSON object.
QByteArray HomeAssistantConfig(const QByteArray &prefix, int input);

} // namespace platform::mqtt
