#include "meterlab/startup_lines.h"

namespace lab
{

QString StartupLines(const QString &hostName, quint16 pagePort,
                     const platform::mqtt::BrokerUrl &broker, bool benchesLogIn)
{
    platform::mqtt::BrokerUrl bench = broker;
    // Each bench logs in as itself, never as meterlab.
    bench.user = benchesLogIn ? QStringLiteral("<bench>") : QString();
    return QStringLiteral("lab page: http://%1:%2/\nbenches publish with: quadmeter --publish "
                          "%3/<bench>\n")
        .arg(hostName)
        .arg(pagePort)
        .arg(bench.Text());
}

} // namespace lab
