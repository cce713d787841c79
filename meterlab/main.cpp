// meterlab: the lab's view of every bench, live in a browser, from the benches' MQTT broker.
#include "lab/lab_state.h"
#include "meterlab/exit_status.h"
#include "meterlab/lab_service.h"
#include "meterlab/options.h"
#include "meterlab/own_broker.h"
#include "meterlab/startup_lines.h"
#include "meterlab/state_folder.h"
#include "meterlab/state_lock.h"
#include "meterlog/stop_signals.h"
#include "meters/version.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <mosquitto.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace
{

using namespace lab;

// How long the start-up lines wait for the broker to confirm meterlab's subscription.
constexpr int SubscribeWaitMs = 5000;

// Writes to stderr and flushes at once, which leaves stdout to the start-up lines, the help and
// the version.
void say(const QString &text)
{
    std::fprintf(stderr, "meterlab: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// --page-dir, else METERLAB_PAGE_DIR, else the page beside the program (the build tree's and
// the installed one alike).
QString pageFolder(const LabOptions &options)
{
    if (!options.pageDir.isEmpty())
        return options.pageDir;
    if (const QString dir = qEnvironmentVariable("METERLAB_PAGE_DIR"); !dir.isEmpty())
        return dir;
    // Found from the program's own folder, not the working one, so the application object must
    // exist first. A program in /usr/bin gives /usr/share/meters/lab/page, the ".." being folded
    // away in the text alone, whether or not the folder exists.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/meters/lab/page"));
}

// Where meterlab itself reaches its own broker: the address it listens on, or this machine.
QString ownBrokerHost()
{
    const QByteArray address = qgetenv("METERLAB_BROKER_ADDRESS");
    const QHostAddress host(QString::fromLatin1(address));
    if (address.isEmpty() || host == QHostAddress::AnyIPv4)
        return QStringLiteral("127.0.0.1");
    if (host == QHostAddress::AnyIPv6)
        return QStringLiteral("::1");
    return host.toString();
}

// Takes the lab from its state folder to its end and returns the exit status. The locals' order
// matters: they are destroyed in reverse, so the service goes before the state it refers to, and
// the state before the lock on its folder.
int serve(const LabOptions &options)
{
    const QString stateFolder = LabStateFolder();
    if (const QString problem = MakePrivateFolder(stateFolder); !problem.isEmpty()) {
        say(problem);
        return ExitStatus::StateUnusable;
    }
    // Taken before the session's folder is prepared: a new session sets the day's earlier readings
    // aside, which must not happen while another meterlab writes them.
    StateLock lock(stateFolder);
    if (!lock.Take()) {
        say(lock.Problem());
        return ExitStatus::StateInUse;
    }
    // A new session begins now: what is dated before belongs to the earlier one.
    const std::int64_t began = QDateTime::currentMSecsSinceEpoch();
    const SessionOfTheDay session =
        PrepareSessionFolder(stateFolder, QDate::currentDate(), options.newSession);
    if (!session.error.isEmpty()) {
        say(session.error);
        return ExitStatus::StateUnusable;
    }
    if (!session.setAside.isEmpty())
        say(QStringLiteral("a new session; the earlier one of today is kept in %1")
                .arg(session.setAside));
    // A broker tells its clients apart by this id and drops the older of two connections that
    // share one. The lock above therefore guards the id too.
    const QByteArray clientId = KeptClientId(stateFolder);
    if (clientId.isEmpty()) {
        say(QStringLiteral("cannot keep the client id in %1").arg(stateFolder));
        return ExitStatus::StateUnusable;
    }

    // The broker: the one given, or our own.
    std::unique_ptr<OwnBroker> ownBroker;
    // Two views of one broker: where meterlab connects, and the URL that the benches are told.
    // They are the same for a broker given by --broker, and differ in the host for our own.
    platform::mqtt::PublishOptions broker;
    platform::mqtt::BrokerUrl benchesUrl;
    if (options.broker) {
        broker = *options.broker;
        benchesUrl = broker.broker;
    } else {
        ownBroker = std::make_unique<OwnBroker>(stateFolder);
        // Connected before Start, so that lines said while the broker starts are heard too.
        QObject::connect(ownBroker.get(), &OwnBroker::Said, &say);
        if (!ownBroker->Start(options.labPasswordFile, options.labReaders)) {
            say(ownBroker->Error());
            return ExitStatus::BrokerNotStarted;
        }
        if (!ownBroker->Notice().isEmpty())
            say(ownBroker->Notice());
        if (options.labPasswordFile.isEmpty())
            say(QStringLiteral("anyone on the lab's network can publish as any bench; "
                               "--lab-password-file FILE makes each bench log in and publish "
                               "only as itself"));
        broker.broker.host = ownBrokerHost();
        // Asked only after Start, since the broker may have had to settle for another port than
        // its usual one.
        broker.broker.port = ownBroker->Port();
        broker.broker.prefix = QString::fromLatin1(OwnPrefix);
        broker.broker.user = QString::fromUtf8(ownBroker->User());
        broker.password = ownBroker->Password();
        benchesUrl = broker.broker;
        // Loopback on a bench's machine would mean the bench itself, so the URL for the benches
        // carries this machine's name in place of the host meterlab uses.
        benchesUrl.host = QHostInfo::localHostName();
    }

    // Stays null unless a session was set aside. Declared before the state, which gets a bare
    // pointer to it below, so that it outlives the state.
    std::unique_ptr<LabState> earlier;
    if (!session.earlier.isEmpty()) {
        earlier = std::make_unique<LabState>(broker.broker.prefix.toUtf8(), session.earlier);
        if (const QString problem = earlier->LoadError(); !problem.isEmpty()) {
            say(problem);
            return ExitStatus::StateUnusable;
        }
    }
    LabState state(broker.broker.prefix.toUtf8(), session.path);
    if (const QString problem = state.LoadError(); !problem.isEmpty()) {
        say(problem);
        return ExitStatus::StateUnusable;
    }
    // With a session begun at 10:00, a reading dated 09:59 that arrives late goes to the earlier
    // one. Set before the service starts, when messages begin to reach the state.
    state.HandEarlierReadingsTo(earlier.get(), began);
    const QString pages = pageFolder(options);
    if (!QFileInfo(pages + QStringLiteral("/index.html")).isFile())
        say(QStringLiteral("no page in %1: the API and CSVs answer, the page does not").arg(pages));

    // Only built here: its timers and its subscriber wait for Start, so a page port that cannot be
    // had ends meterlab before it takes in a single message.
    LabService service(state, broker, clientId, pages, &say);
    // A new lesson on our own broker: nothing an earlier one left retained comes back.
    if (ownBroker && options.newSession)
        service.Subscriber().ClearRetained();
    QString listenError;
    // A port named by the user is tried alone, as another in its place would be a surprise.
    // Without one, up to 100 ports are tried from DefaultPagePort on.
    const bool exact = options.listen.port.has_value();
    const quint16 pagePort =
        service.Listen(options.listen.address, exact ? *options.listen.port : DefaultPagePort,
                       exact ? 1 : 100, listenError);
    if (pagePort == 0) {
        say(QStringLiteral("cannot serve the page on %1 port %2: %3")
                .arg(options.listen.address.toString())
                .arg(exact ? QString::number(*options.listen.port)
                           : QStringLiteral("%1 or the next").arg(DefaultPagePort))
                .arg(listenError));
        return ExitStatus::PageNotServed;
    }

    int status = ExitStatus::Finished;
    // Remembers an end asked for while only the local loop below runs. QCoreApplication::quit()
    // has no effect on an exec() that starts later, so without this flag meterlab would go on
    // running.
    bool ending = false;
    QEventLoop listening;
    // Either loop may be running when the login is refused, at the start or on a later connection,
    // so both are told to quit; quitting one that is not running does nothing.
    QObject::connect(&service.Subscriber(), &BrokerSubscriber::LoginRefused, qApp,
                     [&](const QString &reason) {
                         say(QStringLiteral("the MQTT broker refused the login (%1); meterlab "
                                            "ends")
                                 .arg(reason));
                         status = ExitStatus::LoginRefused;
                         ending = true;
                         listening.quit();
                         QCoreApplication::quit();
                     });
    // Held to the end of the function, so it covers both loops. It leaves the status alone, and a
    // stop by signal returns Finished.
    const meterlog::StopSignals stop([&] {
        ending = true;
        listening.quit();
        QCoreApplication::quit();
    });
    // The lines go out once the lab listens to the benches (or the broker has had its time to
    // answer), so that nothing a bench publishes after they are read out is missed.
    QObject::connect(&service.Subscriber(), &BrokerSubscriber::Subscribed, &listening,
                     &QEventLoop::quit);
    // Quits the same loop as Subscribed, so a broker that does not answer delays the lines by 5
    // seconds at most and meterlab still serves the page.
    QTimer::singleShot(SubscribeWaitMs, &listening, &QEventLoop::quit);
    // Started after the connections above, so that no early Subscribed or LoginRefused goes
    // unheard.
    service.Start();
    listening.exec();
    if (!ending) {
        std::fputs(qPrintable(StartupLines(QHostInfo::localHostName(), pagePort, benchesUrl,
                                           ownBroker && !options.labPasswordFile.isEmpty())),
                   stdout);
        // Into a pipe or a file stdout is buffered in full, and the program now runs on for long:
        // unflushed, the page's address could stay unseen until the end.
        std::fflush(stdout);
        QCoreApplication::exec();
    }
    // The service stops first, while our own broker still runs: it ends its subscription and takes
    // what was already delivered into the state before the broker goes.
    service.Stop();
    if (ownBroker)
        ownBroker->Stop();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meterlab"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METERS_VERSION));

    // The environment's password is read here and forgotten right after, before any of the returns
    // below; the other way round, the parse would get none.
    const ParsedLabOptions parsed =
        ParseLabOptions(QCoreApplication::arguments(), platform::mqtt::EnvironmentPassword());
    platform::mqtt::ForgetEnvironmentPassword();
    if (!parsed.options) {
        say(parsed.error);
        std::fprintf(stderr, "Try 'meterlab --help'.\n");
        return ExitStatus::UsageError;
    }
    // Help and version return before the state folder is touched or a broker started, so they also
    // work beside a running meterlab.
    switch (parsed.options->action) {
    case LabOptions::Action::Help:
        std::fputs(qPrintable(HelpText()), stdout);
        return ExitStatus::Finished;
    case LabOptions::Action::Version:
        std::printf("meterlab %s\n", METERS_VERSION);
        return ExitStatus::Finished;
    case LabOptions::Action::Serve:
        break;
    }
    // A file size limit makes a session's write fail (tried again later), not end meterlab.
    std::signal(SIGXFSZ, SIG_IGN);
    // The library's set-up comes before its other calls and its clean-up after them: serve's
    // subscriber and broker objects are gone once serve returns.
    mosquitto_lib_init();
    const int status = serve(*parsed.options);
    mosquitto_lib_cleanup();
    return status;
}
