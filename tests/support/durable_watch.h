#pragma once

#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

#include <QByteArray>

#include <memory>

// Starts a broker of durable sessions (BrokerSetup::Durable) and a subscriber whose session it
// keeps on disk, so that what a publisher sends after a restart of the broker reaches the
// subscriber whichever of the two reconnects first. Returns once the subscription is on disk;
// nothing when the broker did not start or the subscription was not saved.
std::unique_ptr<MqttSubscriber> StartWithDurableWatch(MosquittoBroker &broker,
                                                      const QByteArray &filter);
