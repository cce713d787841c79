/*
 * Runs a real broker as a child process, configured by files written into a temporary directory.
 * The first Start() makes certificates and passwords as the setup asks, then picks ports, writes
 * the configuration and launches; later starts only launch again with the same files. Output is
 * drained from the process into log_, which is only ever appended to, so positions taken from
 * LogMark() stay valid across restarts. Startup and log waits go through WaitUntil, which keeps
 * the event loop running.
 */
#include "tests/support/mosquitto_broker.h"

#include "tests/support/event_wait.h"
#include "tests/support/free_port.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace
{

// Runs a tool to its end; its output goes to the log on failure.
bool run(const QString &program, const QStringList &arguments, const QString &directory,
         QByteArray &log)
{
    QProcess tool;
    tool.setWorkingDirectory(directory);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // waitForFinished is also false when the program could not be started or ran past 60 seconds,
    // so those cases take the same path as a bad exit code.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        log += program.toUtf8() + " failed: " + tool.readAll() + '\n';
        return false;
    }
    return true;
}

} // namespace

MosquittoBroker::MosquittoBroker(BrokerSetup setup) : setup_(std::move(setup))
{
    // The configuration logs to stderr while readAll() reads the standard output channel; merging
    // the two is what brings the log into log_.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

MosquittoBroker::~MosquittoBroker()
{
    // Members are destroyed after this body, so the broker has ended before its directory is
    // removed.
    Kill();
}

QString MosquittoBroker::CaFile() const
{
    return directory_.filePath(QStringLiteral("ca.crt"));
}

QString MosquittoBroker::Url(const QString &prefix, const QString &user) const
{
    const QString login = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return QStringLiteral("mqtt://") + login + QStringLiteral("127.0.0.1:") +
           QString::number(port_) + QLatin1Char('/') + prefix;
}

QString MosquittoBroker::TlsUrl(const QString &host, const QString &prefix) const
{
    return QStringLiteral("mqtts://%1:%2/%3").arg(host).arg(tlsPort_).arg(prefix);
}

QString MosquittoBroker::Log()
{
    log_ += process_.readAll();
    return QString::fromUtf8(log_);
}

qsizetype MosquittoBroker::LogMark()
{
    log_ += process_.readAll();
    return log_.size();
}

qsizetype MosquittoBroker::WaitForLog(const QByteArray &text, qsizetype from)
{
    // The result of the wait is ignored because the search below answers for both outcomes: a
    // position, or -1 after the timeout.
    WaitUntil([&] {
        log_ += process_.readAll();
        return log_.indexOf(text, from) >= 0;
    });
    return log_.indexOf(text, from);
}

bool MosquittoBroker::Start()
{
    if (Running())
        return true;
    if (!prepared_) {
        // The directory is checked first because the other two steps write into it. A failure here
        // leaves prepared_ false, so the next Start() repeats the preparation.
        if (!directory_.isValid() || (setup_.tls && !makeCertificates()) ||
            (!setup_.users.isEmpty() && !makePasswordFile()))
            return false;
        prepared_ = true;
        // Ports are chosen once; another program taking one in between gets a second choice.
        for (int tries = 0; tries < 5; ++tries) {
            port_ = FreeLoopbackPort();
            tlsPort_ = setup_.tls ? FreeLoopbackPort() : 0;
            // The port numbers stand in the configuration file, so each try writes it anew before
            // launching.
            if (writeConfiguration() && launch())
                return true;
            if (!Log().contains(QLatin1String("Address already in use")))
                return false;
        }
        return false;
    }
    return launch();
}

bool MosquittoBroker::launch()
{
    process_.start(QStringLiteral(MOSQUITTO_PATH),
                   {QStringLiteral("-c"), directory_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_.waitForStarted(10000))
        return false;
    // Listening sockets are open before the broker says it runs.
    const qsizetype from = log_.size();
    // Looking from the old end of the log keeps the " running" of an earlier start from counting.
    // A broker that exits, for example because its port is taken, ends the wait at once instead of
    // using up the timeout.
    const bool up = WaitUntil([&] {
        log_ += process_.readAll();
        return log_.indexOf(" running", from) >= 0 || process_.state() == QProcess::NotRunning;
    });
    // The wait also succeeds when the process has ended, so Running() tells the two cases apart.
    return up && Running();
}

void MosquittoBroker::Kill()
{
    if (!Running())
        return;
    process_.kill();
    // Waiting for the end makes Running() false before a following Start(), which would otherwise
    // return true without launching anything.
    process_.waitForFinished(10000);
    log_ += process_.readAll();
}

void MosquittoBroker::Stop()
{
    if (!Running())
        return;
    process_.terminate();
    // A paused broker does not act on SIGTERM until it is resumed; after ten seconds SIGKILL ends
    // it even so. The second wait collects the process after such a kill.
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(10000);
    log_ += process_.readAll();
}

void MosquittoBroker::Pause()
{
    // Without a running process the id is 0, and kill(0, ...) would stop the test's own process
    // group.
    if (Running())
        ::kill(pid_t(process_.processId()), SIGSTOP);
}

void MosquittoBroker::Resume()
{
    if (Running())
        ::kill(pid_t(process_.processId()), SIGCONT);
}

bool MosquittoBroker::writeConfiguration()
{
    // The log types decide what can be waited for: launch() looks for " running", and
    // StartWithDurableWatch for the filter and the save. With per_listener_settings false, the
    // login and ACL settings below hold for both listeners.
    QByteArray config = "log_dest stderr\n"
                        "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                        "log_type subscribe\n"
                        "per_listener_settings false\n"
                        // Every QoS 1 message goes to a subscriber as soon as it comes, and a
                        // subscriber that is away gets all of them later.
                        "max_inflight_messages 0\nmax_queued_messages 0\n";
    // The broker drops root for its own user, who cannot read the test's directory.
    if (::geteuid() == 0)
        config += "user root\n";
    if (setup_.users.isEmpty()) {
        config += "allow_anonymous true\n";
    } else {
        config += "allow_anonymous false\npassword_file " +
                  QFile::encodeName(directory_.filePath(QStringLiteral("passwords"))) + '\n';
    }
    if (!setup_.acl.isEmpty()) {
        const QString acl = directory_.filePath(QStringLiteral("acl"));
        QFile file(acl);
        // A short write counts as a failure, so the broker is not started on a truncated ACL. The
        // file is closed at the end of this block, before the launch.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(setup_.acl) != setup_.acl.size())
            return false;
        config += "acl_file " + QFile::encodeName(acl) + '\n';
    }
    if (setup_.durableSessions) {
        // With autosave_on_changes the interval counts changes instead of seconds.
        config += "persistence true\npersistence_location " + QFile::encodeName(directory_.path()) +
                  "/\nautosave_on_changes true\nautosave_interval 1\n";
    }
    config += "listener " + QByteArray::number(port_) + " 127.0.0.1\n";
    if (setup_.tls) {
        config += "listener " + QByteArray::number(tlsPort_) + " 127.0.0.1\n";
        for (const char *entry : {"cafile ca.crt", "certfile server.crt", "keyfile server.key"}) {
            const QByteArray line(entry);
            // "cafile ca.crt" has its space at 6: left(7) keeps "cafile " and mid(7) gives
            // "ca.crt", which is then made a full path in the directory.
            const qsizetype space = line.indexOf(' ');
            config +=
                line.left(space + 1) +
                QFile::encodeName(directory_.filePath(QString::fromLatin1(line.mid(space + 1)))) +
                '\n';
        }
    }
    // Last: a "connection" line makes every line after it the bridge's.
    config += setup_.extraLines;
    QFile file(directory_.filePath(QStringLiteral("mosquitto.conf")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(config) == config.size();
}

bool MosquittoBroker::makeCertificates()
{
    const QString dir = directory_.path();
    const QString openssl = QStringLiteral(OPENSSL_PATH);
    // -nodes leaves the keys unencrypted, so neither openssl nor the broker stops to ask for a
    // passphrase.
    const QStringList ecKey = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The alternative names go into a file of their own because signing a request with x509 does
    // not copy extensions from it by default.
    QFile extensions(directory_.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=" + setup_.tlsNames.toUtf8() + '\n') < 0)
        return false;
    // Closing flushes the text to disk before openssl reads it by name.
    extensions.close();
    // The order matters: the self-signed CA first, then the server's key and request, then the
    // signature that needs both. The first failing step ends the chain and leaves its output in
    // log_.
    return run(openssl,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                               QStringLiteral("-out"), QStringLiteral("ca.crt"),
                               QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Meters test CA")},
               dir, log_) &&
           run(openssl,
               QStringList{QStringLiteral("req")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                               QStringLiteral("-out"), QStringLiteral("server.csr"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=meters test broker")},
               dir, log_) &&
           run(openssl,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                QStringLiteral("server.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-extfile"), QStringLiteral("server.ext")},
               dir, log_);
}

bool MosquittoBroker::makePasswordFile()
{
    // Written in plain text and hashed in place (-U): the passwords never reach a command line.
    QByteArray plain;
    // as_const keeps the loop from detaching the list. A pair "ana", "pw" becomes the line
    // "ana:pw".
    for (const auto &[user, password] : std::as_const(setup_.users))
        plain += user + ':' + password + '\n';
    const QString path = directory_.filePath(QStringLiteral("passwords"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size())
        return false;
    // The tool rewrites this same file, so the plain text must be flushed and the file closed
    // first.
    file.close();
    return run(QStringLiteral(MOSQUITTO_PASSWD_PATH), {QStringLiteral("-U"), path},
               directory_.path(), log_);
}
