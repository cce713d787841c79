#pragma once

#include "meterlab/broker_config.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <optional>

namespace lab
{

// The Mosquitto broker meterlab starts when no --broker is given: its child, with a
// configuration, ACL and (with a lab password file) hashed passwords it writes into
// <state>/broker/, persistence there too. Port 1883 on every interface, or a free port when
// 1883 is taken (METERLAB_BROKER_PORT and METERLAB_BROKER_ADDRESS override both). Ends with
// meterlab, even when meterlab is killed; started again when it ends by itself.
class OwnBroker : public QObject
{
    Q_OBJECT

  public:
    explicit OwnBroker(QString stateFolder);
    ~OwnBroker() override;

    // Writes the files and starts the broker, returning once it accepts connections. false with
    // Error() telling why. labPasswordFile: empty, or every client logs in; readers: users of
    // that file who read the whole lab.
    bool Start(const QString &labPasswordFile, const QList<QByteArray> &readers = {});
    // SIGTERM (the broker saves its sessions), a bounded wait, then SIGKILL.
    void Stop();

    QString Error() const { return error_; }
    quint16 Port() const { return port_; }
    // Said once at start (the port, when not the usual one).
    QString Notice() const { return notice_; }
    // meterlab's own login (a random password per run) when clients must log in.
    QByteArray User() const { return user_; }
    std::optional<QByteArray> Password() const { return password_; }

  signals:
    void Said(const QString &line);

  private:
    bool writeFiles(const QString &labPasswordFile, const QList<QByteArray> &readers);
    bool writePasswords(const QString &labPasswordFile, const QList<QByteArray> &readers);
    bool launch();
    bool waitUntilRunning();
    void readLog();
    void ended();

    QString directory_;
    QProcess process_;
    QByteArray log_;
    QString error_;
    QString notice_;
    QByteArray address_;
    quint16 port_ = 0;
    bool passwords_ = false;
    QByteArray user_;
    LabAccess access_;
    std::optional<QByteArray> password_;
    bool stopping_ = false;
    int restarts_ = 0;
    QTimer restartTimer_;
};

} // namespace lab
