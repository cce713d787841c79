/*
 * Starts the broker, then a durable subscriber, and waits for two log texts in order before
 * handing the subscriber over.
 */
#include "tests/support/durable_watch.h"

std::unique_ptr<MqttSubscriber> StartWithDurableWatch(MosquittoBroker &broker,
                                                      const QByteArray &filter)
{
    if (!broker.Start())
        return nullptr;
    const qsizetype mark = broker.LogMark();
    auto watcher =
        std::make_unique<MqttSubscriber>(broker.Port(), filter, SubscriberSetup::Durable());
    if (!watcher->WaitSubscribed())
        return nullptr;
    // On disk once a save follows the subscription.
    const qsizetype subscribed = broker.WaitForLog(" " + filter, mark);
    // Searching from the subscription's own position keeps an earlier save from being taken for
    // this one.
    if (subscribed < 0 || broker.WaitForLog("Saving in-memory database", subscribed) < 0)
        return nullptr;
    return watcher;
}
