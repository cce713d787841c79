/*
 * Runs a Mosquitto process as a child and restarts it until told to stop. Start() checks the
 * environment, has writeFiles() write the ACL and any passwords, then picks a port and tries
 * launch() followed by waitUntilRunning(). Output collects in log_, which shows both that the
 * broker is up and why a start failed. After an unexpected end, ended() arms restartTimer_, which
 * calls launch() again with the same settings. stopping_ tells a wanted end from an unwanted one.
 * Start() and Stop() block their caller.
 */
#include "meterlab/own_broker.h"

#include "meterlab/state_folder.h"
#include "publish/retry_delay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace lab
{

namespace
{

constexpr int StartWaitMs = 30000;
constexpr int StopWaitMs = 10000;
constexpr qsizetype KeptLogBytes = 16 * 1024;

// Looks in PATH first, then in the sbin folders, which an ordinary user's PATH often leaves out.
// Empty when neither has the tool; callers test for that.
QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"),
                                                     QStringLiteral("/usr/local/sbin"),
                                                     QStringLiteral("/sbin")});
    return path;
}

// Whether a port can be listened on at this address now.
bool portFree(const QByteArray &address, quint16 port)
{
    // The probe's socket closes on return, so another program can still take the port before the
    // broker binds it.
    QTcpServer probe;
    return probe.listen(address.isEmpty() ? QHostAddress(QHostAddress::Any)
                                          : QHostAddress(QString::fromLatin1(address)),
                        port);
}

quint16 anyFreePort(const QByteArray &address)
{
    QTcpServer probe;
    if (!probe.listen(address.isEmpty() ? QHostAddress(QHostAddress::Any)
                                        : QHostAddress(QString::fromLatin1(address)),
                      0))
        return 0;
    return probe.serverPort();
}

bool writePrivateFile(const QString &path, const QByteArray &content)
{
    // NewOnly refuses an existing file, so the old one goes first. A new file has owner-only
    // permissions before any content is in it.
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFile::ReadOwner | QFile::WriteOwner) &&
           file.write(content) == content.size() && file.flush();
}

} // namespace

OwnBroker::OwnBroker(QString stateFolder)
    : directory_(stateFolder + QStringLiteral("/broker")), restartTimer_(this)
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The broker goes with meterlab, however meterlab ends: a broker left behind would hold
    // the port the benches know.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&process_, &QProcess::readyRead, this, &OwnBroker::readLog);
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, [this] {
        if (!stopping_ && launch())
            emit Said(QStringLiteral("the lab's broker runs again"));
    });
}

OwnBroker::~OwnBroker()
{
    Stop();
}

bool OwnBroker::Start(const QString &labPasswordFile, const QList<QByteArray> &readers)
{
    if (const QString problem = MakePrivateFolder(directory_); !problem.isEmpty()) {
        error_ = problem;
        return false;
    }
    address_ = qgetenv("METERLAB_BROKER_ADDRESS");
    if (!address_.isEmpty() && QHostAddress(QString::fromLatin1(address_)).isNull()) {
        error_ = QStringLiteral("METERLAB_BROKER_ADDRESS is not an IP address");
        return false;
    }
    // Unset leaves this empty and the usual port is tried first; 0 asks for a free port without a
    // notice; 1 to 65535 is used as given, with no fallback.
    std::optional<quint16> wanted;
    if (qEnvironmentVariableIsSet("METERLAB_BROKER_PORT")) {
        bool ok = false;
        const int port = qEnvironmentVariableIntValue("METERLAB_BROKER_PORT", &ok);
        if (!ok || port < 0 || port > 65535) {
            error_ = QStringLiteral("METERLAB_BROKER_PORT is not a port number");
            return false;
        }
        wanted = quint16(port);
    }
    if (!writeFiles(labPasswordFile, readers))
        return false;
    // The usual port, else a free one; a port another program takes meanwhile costs a retry.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (wanted && *wanted != 0) {
            port_ = *wanted;
        } else if (!wanted && attempt == 0 && portFree(address_, OwnBrokerPort)) {
            // Tried on the first attempt only. If the broker loses this port after the probe found
            // it free, the next attempt moves to another one.
            port_ = OwnBrokerPort;
        } else {
            port_ = anyFreePort(address_);
            if (!wanted)
                notice_ = QStringLiteral("port %1 is taken; the lab's broker listens on port %2")
                              .arg(OwnBrokerPort)
                              .arg(port_);
        }
        if (port_ == 0) {
            error_ = QStringLiteral("no free port for the lab's broker");
            return false;
        }
        if (launch() && waitUntilRunning())
            return true;
        // Only a port clash is worth another round, and only where that round can choose a
        // different port.
        if (!QString::fromUtf8(log_).contains(QLatin1String("Address already in use")) ||
            (wanted && *wanted != 0))
            break;
    }
    error_ = QStringLiteral("the lab's broker did not start: %1")
                 .arg(error_.isEmpty() ? QString::fromUtf8(log_).trimmed() : error_);
    return false;
}

// Runs before any port is known. writePasswords() comes before the ACL because it fills in the
// benches and readers of access_, from which BrokerAcl() works.
bool OwnBroker::writeFiles(const QString &labPasswordFile, const QList<QByteArray> &readers)
{
    passwords_ = !labPasswordFile.isEmpty();
    access_ = LabAccess{};
    access_.logins = passwords_;
    if (passwords_ && !writePasswords(labPasswordFile, readers))
        return false;
    if (!passwords_)
        QFile::remove(directory_ + QStringLiteral("/passwords"));
    // The configuration names the port, which is chosen later: launch() writes it.
    if (!writePrivateFile(directory_ + QStringLiteral("/acl"), BrokerAcl(access_))) {
        error_ = QStringLiteral("cannot write %1/acl").arg(directory_);
        return false;
    }
    return true;
}

bool OwnBroker::writePasswords(const QString &labPasswordFile, const QList<QByteArray> &readers)
{
    QFile source(labPasswordFile);
    if (!source.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read the lab's password file %1: %2")
                     .arg(labPasswordFile, source.errorString());
        return false;
    }
    const LabPasswords checked = CheckLabPasswords(source.read(16 * 1024 * 1024));
    if (!checked.lines) {
        error_ =
            QStringLiteral("the lab's password file %1: %2").arg(labPasswordFile, checked.error);
        return false;
    }
    for (const QByteArray &reader : readers) {
        if (!checked.users.contains(reader)) {
            error_ = QStringLiteral("--lab-reader %1 is not a user of the lab's password file %2")
                         .arg(QString::fromUtf8(reader), labPasswordFile);
            return false;
        }
    }
    // A user named so would read and write every bench's Home Assistant topics (the ACL's
    // "%u/#"): that is a reader's right, not a bench's.
    const QByteArray homeAssistant = "homeassistant";
    if (checked.users.contains(homeAssistant) && !readers.contains(homeAssistant)) {
        error_ = QStringLiteral("the lab's password file %1 names the user homeassistant: give "
                                "--lab-reader homeassistant, or another name")
                     .arg(labPasswordFile);
        return false;
    }
    // meterlab's own login, a new password each run, under the prefix's name, which no lab file
    // holds: the ACL gives that user the whole lab. The same name every run, so that the session
    // the broker restored for meterlab keeps its rights (a session's user is restored with it).
    user_ = OwnPrefix;
    // 16 random bytes give 32 hex digits, so the password holds no colon or newline that would
    // break its user:password line.
    password_ = RandomHex(16);
    access_.benches = checked.users;
    access_.readers = readers;
    const QString path = directory_ + QStringLiteral("/passwords");
    // The passwords are plain text here until mosquitto_passwd has hashed them, so the failures
    // after this write remove the file.
    if (!writePrivateFile(path, *checked.lines + user_ + ':' + *password_ + '\n')) {
        error_ = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    const QString tool = findTool(QStringLiteral("mosquitto_passwd"));
    if (tool.isEmpty()) {
        QFile::remove(path);
        error_ = QStringLiteral("mosquitto_passwd is not installed (Debian package mosquitto)");
        return false;
    }
    QProcess hash;
    hash.setProcessChannelMode(QProcess::MergedChannels);
    // -U replaces the plain passwords with hashes in the same file. The wait below also fails when
    // the tool cannot be started, so that case ends in the same error.
    hash.start(tool, {QStringLiteral("-U"), path});
    if (!hash.waitForFinished(60000) || hash.exitStatus() != QProcess::NormalExit ||
        hash.exitCode() != 0) {
        QFile::remove(path);
        error_ = QStringLiteral("mosquitto_passwd could not hash the lab's passwords: %1")
                     .arg(QString::fromUtf8(hash.readAll()).trimmed());
        return false;
    }
    return true;
}

// Start() calls this once per attempt, the restart timer once per restart. A restart leaves port_
// alone, so the broker comes back where the benches already look for it. True means that the
// process started, not yet that it accepts connections.
bool OwnBroker::launch()
{
    OwnBrokerSetup setup;
    setup.directory = directory_;
    setup.address = address_;
    setup.port = port_;
    setup.passwords = passwords_;
    setup.asRoot = ::geteuid() == 0;
    const QString config = directory_ + QStringLiteral("/mosquitto.conf");
    if (!writePrivateFile(config, BrokerConfiguration(setup))) {
        error_ = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    const QString program = findTool(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("mosquitto is not installed (Debian package mosquitto)");
        return false;
    }
    // A " running" left from the previous process would make waitUntilRunning() succeed at once,
    // and an old "Address already in use" would cause a needless retry.
    log_.clear();
    // Without this, each launch would add a connection, and one end of the broker would call
    // ended() several times.
    disconnect(&process_, &QProcess::finished, this, &OwnBroker::ended);
    process_.start(program, {QStringLiteral("-c"), config});
    if (!process_.waitForStarted(StartWaitMs)) {
        error_ = process_.errorString();
        return false;
    }
    connect(&process_, &QProcess::finished, this, &OwnBroker::ended);
    return true;
}

bool OwnBroker::waitUntilRunning()
{
    // The listening socket is open before the broker says it runs.
    const QDeadlineTimer deadline(StartWaitMs);
    while (!deadline.hasExpired()) {
        if (log_.contains(" running"))
            return true;
        if (process_.state() != QProcess::Running)
            break;
        // Waiting also emits readyRead, so readLog() may already have moved the new bytes into
        // log_; the next line takes what is left. The short wait brings the loop back to its
        // deadline and state checks.
        process_.waitForReadyRead(100);
        log_ += process_.readAll();
    }
    if (process_.state() == QProcess::Running) {
        error_ = QStringLiteral("no answer within %1 s").arg(StartWaitMs / 1000);
        // Stop() sets stopping_, so ended() plans no restart for this silent broker. The flag is
        // cleared afterwards, or the end of a later broker would be ignored.
        Stop();
        stopping_ = false;
    } else {
        // Gathers the last output of a broker that ended by itself: Start() looks there for the
        // port clash and can quote it in its error.
        process_.waitForFinished(StopWaitMs);
        log_ += process_.readAll();
    }
    return false;
}

void OwnBroker::readLog()
{
    const QByteArray text = process_.readAll();
    log_ += text;
    if (log_.size() > KeptLogBytes)
        log_ = log_.right(KeptLogBytes);
    // Its errors are worth a teacher's eye; the rest (every connection, and that it runs as
    // root where meterlab does) is kept for when it does not start.
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains("Error"))
            emit Said(QStringLiteral("lab's broker: ") + QString::fromUtf8(line.trimmed()));
    }
}

void OwnBroker::ended()
{
    // Stop() waits in waitForFinished(), which emits finished and so leads here.
    if (stopping_)
        return;
    ++restarts_;
    emit Said(QStringLiteral("the lab's broker ended unexpectedly (%1); starting it again")
                  .arg(process_.exitStatus() == QProcess::CrashExit
                           ? QStringLiteral("killed")
                           : QStringLiteral("status %1").arg(process_.exitCode())));
    restartTimer_.start(platform::mqtt::RetryDelay(restarts_, 0.5));
}

void OwnBroker::Stop()
{
    // Set first, since the waits below can run ended(). Stopping the timer cancels a restart
    // already planned, when there may be no process left to end.
    stopping_ = true;
    restartTimer_.stop();
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Each wait is bounded by 10 s, so a broker that ignores SIGTERM can hold the caller for that
    // long before it is killed.
    if (!process_.waitForFinished(StopWaitMs)) {
        process_.kill();
        process_.waitForFinished(StopWaitMs);
    }
}

} // namespace lab
