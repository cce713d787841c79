#pragma once

#include "publish/publish_options.h"

#include <QString>

struct mosquitto;

namespace platform::mqtt
{

// A libmosquitto client's login and TLS for these options, the same for every program that talks
// to a broker: the user and password of the URL, and for mqtts:// the CA (the file given, else
// the system's), the broker's certificate always checked against the URL's host.
void ConfigureLogin(mosquitto *client, const PublishOptions &options);

// MQTT 3.1.1 CONNACK codes after which trying again is pointless: the broker turns this client
// down, not a passing condition.
bool IsRefusal(int connackCode);
// Why, in English, for a line on standard error.
QString RefusalText(int connackCode);
// What a libmosquitto result (with errno for MOSQ_ERR_ERRNO) says of a lost or failed
// connection, in English.
QString ConnectionFailureText(int result, int systemError);

} // namespace platform::mqtt
