#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// How a test's broker is set up: its own configuration file in its own directory.
struct BrokerSetup {
    // Logins in the broker's password file (made with mosquitto_passwd); with any, anonymous
    // clients are turned away.
    QList<QPair<QByteArray, QByteArray>> users;
    // A TLS listener beside the plain one, its certificate signed by a CA the test makes with
    // openssl, naming these subject alternative names.
    bool tls = false;
    QString tlsNames = QStringLiteral("DNS:localhost,IP:127.0.0.1");
    // Sessions written to disk at every change, so that a subscriber's session and the
    // messages queued for it outlive a broker killed with SIGKILL.
    bool durableSessions = false;
    // The lines of an ACL file (acl_file), when not empty.
    QByteArray acl;
    // Lines added at the end of the configuration, after the listeners (a bridge's
    // "connection" block, say).
    QByteArray extraLines;

    static BrokerSetup Durable()
    {
        BrokerSetup setup;
        setup.durableSessions = true;
        return setup;
    }
    static BrokerSetup Tls(const QString &names = QStringLiteral("DNS:localhost,IP:127.0.0.1"))
    {
        BrokerSetup setup;
        setup.tls = true;
        setup.tlsNames = names;
        return setup;
    }
    static BrokerSetup WithUsers(QList<QPair<QByteArray, QByteArray>> users)
    {
        BrokerSetup setup;
        setup.users = std::move(users);
        return setup;
    }
};

// A real Mosquitto broker for one test on 127.0.0.1, on free ports chosen at the first start
// and kept across restarts. Killed and its directory removed when the object goes.
class MosquittoBroker
{
  public:
    explicit MosquittoBroker(BrokerSetup setup = {});
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Starts (or starts again, on the same ports) and returns once the broker accepts
    // connections; false, with Log() telling why, when it did not come up.
    bool Start();
    // Gone at once, as a crash or a pulled plug: no goodbye to any client.
    void Kill();
    // Stopped as a service is (SIGTERM): durable sessions and their messages saved first.
    void Stop();
    // Stopped and resumed (SIGSTOP, SIGCONT): a broker that neither reads nor answers for a
    // while, its connections left open.
    void Pause();
    void Resume();
    bool Running() const { return process_.state() != QProcess::NotRunning; }

    quint16 Port() const { return port_; }
    quint16 TlsPort() const { return tlsPort_; }
    // The certificate authority that signed the TLS listener's certificate.
    QString CaFile() const;
    QString Directory() const { return directory_.path(); }
    // mqtt://[user@]127.0.0.1:port/prefix, or mqtts://[user@]host:tlsport/prefix.
    QString Url(const QString &prefix, const QString &user = {}) const;
    QString TlsUrl(const QString &host, const QString &prefix) const;
    // Everything the broker printed so far.
    QString Log();
    // Where the log ends now, and waiting for a text in it after such a mark (e.g. "Saving
    // in-memory database": a durable session is on disk).
    qsizetype LogMark();
    // Returns where the text starts, -1 when it did not come.
    qsizetype WaitForLog(const QByteArray &text, qsizetype from);

  private:
    bool writeConfiguration();
    bool makeCertificates();
    bool makePasswordFile();
    bool launch();

    BrokerSetup setup_;
    QTemporaryDir directory_;
    QProcess process_;
    QByteArray log_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    bool prepared_ = false;
};
