#pragma once

#include "publish/broker_url.h"

#include <QString>

namespace lab
{

// The two lines a teacher reads out at start: where the page is, and what each bench publishes
// to. broker: the broker as the benches reach it (host, port, prefix; TLS or not);
// benchesLogIn: each bench logs in as the user named as the bench.
QString StartupLines(const QString &hostName, quint16 pagePort,
                     const platform::mqtt::BrokerUrl &broker, bool benchesLogIn = false);

} // namespace lab
