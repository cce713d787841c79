#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The lab's Mosquitto broker on 127.0.0.1: its own configuration and directory, a free port
// chosen once and kept across a restart, sessions saved every second so that a subscriber's
// session outlives the broker being killed.
class LabBroker
{
  public:
    LabBroker();
    ~LabBroker();
    LabBroker(const LabBroker &) = delete;
    LabBroker &operator=(const LabBroker &) = delete;

    // Starts, or starts again on the same port; true once it accepts connections.
    bool Start();
    // Gone at once, without a word to any client.
    void Kill();
    quint16 Port() const { return port_; }
    qint64 ProcessId() const { return process_.processId(); }
    QString Log();

  private:
    QTemporaryDir directory_;
    QProcess process_;
    QByteArray log_;
    quint16 port_ = 0;
};
