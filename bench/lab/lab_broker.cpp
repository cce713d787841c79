#include "bench/lab/lab_broker.h"

#include "tests/support/free_port.h"

#include <QDeadlineTimer>
#include <QFile>

#include <unistd.h>

LabBroker::LabBroker()
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

LabBroker::~LabBroker()
{
    Kill();
}

QString LabBroker::Log()
{
    log_ += process_.readAll();
    return QString::fromUtf8(log_);
}

bool LabBroker::Start()
{
    if (port_ == 0) {
        port_ = FreeLoopbackPort();
        QByteArray config = "log_dest stderr\nlog_type error\nlog_type warning\n"
                            "log_type notice\nlog_type information\n"
                            "allow_anonymous true\n"
                            // Every QoS 1 message goes to a subscriber as it comes, however
                            // many are on their way, and one away for a while gets them all.
                            "max_inflight_messages 0\nmax_queued_messages 0\n"
                            "persistence true\nautosave_interval 1\npersistence_location " +
                            QFile::encodeName(directory_.path()) + "/\n" + "listener " +
                            QByteArray::number(port_) + " 127.0.0.1\n";
        // The broker drops root for its own user, who cannot read this directory.
        if (::geteuid() == 0)
            config += "user root\n";
        QFile file(directory_.filePath(QStringLiteral("mosquitto.conf")));
        if (!directory_.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(config) != config.size())
            return false;
    }
    process_.start(QStringLiteral(MOSQUITTO_PATH),
                   {QStringLiteral("-c"), directory_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_.waitForStarted(10000))
        return false;
    // The listening socket is open before the broker says it runs.
    const qsizetype from = log_.size();
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        log_ += process_.readAll();
        if (log_.indexOf(" running", from) >= 0)
            return true;
    }
    return false;
}

void LabBroker::Kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(10000);
    log_ += process_.readAll();
}
