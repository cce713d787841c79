// The five programs as a user starts them: their common command line, their statuses, and what
// the windows say on standard error when something stands in their way.
#include "meters/version.h"
#include "tests/support/board_log.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/other_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds WaitMs = 30s;

struct Program {
    const char *name;
    const char *path;
};

std::vector<Program> allPrograms()
{
    std::vector<Program> programs{{"unimeter", UNIMETER_PATH},
                                  {"quadmeter", QUADMETER_PATH},
                                  {"meterlog", METERLOG_PATH},
                                  {"boardsim", BOARDSIM_PATH}};
    if (*AVRSIM_PATH)
        programs.push_back({"avrsim", AVRSIM_PATH});
    return programs;
}

const Program Windows[] = {{"unimeter", UNIMETER_PATH}, {"quadmeter", QUADMETER_PATH}};

// The environment without any display, as on a server or in a plain SSH session.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(name));
    return env;
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A program run to its end: status, standard output and standard error.
struct Outcome {
    int status = -1; // -1: it did not end by itself
    QString out;
    QStringList err;
};

Outcome runToEnd(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Outcome o;
    // A program that has ended already is not waited for (waitForFinished would say false).
    process.waitForStarted();
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(int(WaitMs.count()))) {
        process.kill();
        process.waitForFinished();
        return o;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        o.status = process.exitCode();
    o.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(process.readAllStandardError())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return o;
}

// A window program that keeps running (its box waits for a click nobody gives): its standard
// error is read while it runs, and it is killed when the test is done with it.
class RunningWindow
{
  public:
    RunningWindow(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        process_.setProcessEnvironment(env);
        process_.start(program, args);
        process_.waitForStarted();
    }
    ~RunningWindow()
    {
        process_.kill();
        process_.waitForFinished();
    }

    // The first line of standard error that starts so; empty when none came in time.
    QString LineStarting(const QString &start)
    {
        QString found;
        WaitUntil(
            [&] {
                err_ += process_.readAllStandardError();
                for (const QString &line : QString::fromLocal8Bit(err_).split(QLatin1Char('\n'))) {
                    if (line.startsWith(start) && err_.contains(line.toLocal8Bit() + '\n')) {
                        found = line;
                        return true;
                    }
                }
                return process_.state() == QProcess::NotRunning;
            },
            WaitMs);
        return found;
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    // Everything on standard error so far.
    QByteArray StandardError()
    {
        err_ += process_.readAllStandardError();
        return err_;
    }
    qint64 ProcessId() const { return process_.processId(); }

  private:
    QProcess process_;
    QByteArray err_;
};

// Every program answers -h/--help and -v/--version alike: on standard output, nothing on
// standard error, status 0, and without a display.
TEST(Programs, AnswerHelpAndVersionAlike)
{
    for (const Program &p : allPrograms()) {
        for (const char *version : {"--version", "-v"}) {
            const Outcome o = runToEnd(QString::fromLatin1(p.path), {version}, withoutDisplay());
            EXPECT_EQ(o.status, 0) << p.name << " " << version;
            EXPECT_EQ(o.out.toStdString(), std::string(p.name) + " " + METERS_VERSION + "\n")
                << p.name << " " << version;
            EXPECT_TRUE(o.err.isEmpty()) << p.name << ": " << o.err.join('\n').toStdString();
        }
        for (const char *help : {"--help", "-h"}) {
            const Outcome o = runToEnd(QString::fromLatin1(p.path), {help}, withoutDisplay());
            EXPECT_EQ(o.status, 0) << p.name << " " << help;
            EXPECT_TRUE(o.out.startsWith(QStringLiteral("Usage: ") + QLatin1String(p.name)))
                << p.name << ": " << o.out.left(80).toStdString();
            for (const char *line : {"-h, --help", "-v, --version"})
                EXPECT_TRUE(o.out.contains(QLatin1String(line))) << p.name << " lacks " << line;
            EXPECT_TRUE(o.err.isEmpty()) << p.name << ": " << o.err.join('\n').toStdString();
        }
    }
}

// No display to show the window on: one line that says what to set, and status 1 instead of
// Qt's abort. A display that is named but not there ends the same way, after Qt's own lines.
TEST(Programs, WindowsWithoutADisplaySayWhatToSet)
{
    // A display number no X server here listens on.
    int unused = 4093;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, QString>> env;
        QString line; // after "<program>: "
        bool alone;   // the program's line is the only one
    };
    const Case cases[] = {
        {"NothingSet",
         {},
         "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from the desktop, set "
         "DISPLAY, or run it under xvfb-run",
         true},
        {"X11AskedWithoutDisplay",
         {{"QT_QPA_PLATFORM", "xcb"}},
         "no display: QT_QPA_PLATFORM is xcb, but DISPLAY is not set; set DISPLAY, or run it "
         "under xvfb-run",
         true},
        {"DisplayThatIsNotThere",
         {{"DISPLAY", QStringLiteral(":%1").arg(unused)}},
         QStringLiteral("no display: the window system did not start (DISPLAY is \":%1\"); set "
                        "DISPLAY to a running desktop, or run it under xvfb-run")
             .arg(unused),
         false},
    };
    for (const Program &p : Windows) {
        for (const Case &c : cases) {
            QProcessEnvironment env = withoutDisplay();
            for (const auto &[name, value] : c.env)
                env.insert(QLatin1String(name), value);
            const Outcome o = runToEnd(QString::fromLatin1(p.path), {}, env);
            EXPECT_EQ(o.status, 1) << p.name << " " << c.name;
            ASSERT_FALSE(o.err.isEmpty()) << p.name << " " << c.name;
            EXPECT_EQ(o.err.back(), QLatin1String(p.name) + QStringLiteral(": ") + c.line)
                << p.name << " " << c.name;
            if (c.alone) {
                EXPECT_EQ(o.err.size(), 1) << o.err.join('\n').toStdString();
            }
        }
    }
}

// A port that cannot be opened: besides the window's box, one English line on standard error
// with why and what to do. The port the other meter holds is in use, by that meter.
TEST(Programs, WindowsSayOnStandardErrorWhyAPortDidNotOpen)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no-board"));
    for (const Program &p : Windows) {
        RunningWindow window(QString::fromLatin1(p.path), {"--ports", missing, "--connect"},
                             offscreen());
        EXPECT_FALSE(
            window
                .LineStarting(QLatin1String(p.name) + QStringLiteral(": cannot open COM1 (") +
                              missing +
                              QStringLiteral("): the device does not exist; is the board plugged "
                                             "in? serial ports present now: "))
                .isEmpty())
            << p.name;
        EXPECT_TRUE(window.Running()) << p.name << " goes on after the box";
    }

    const QString log = dir.filePath(QStringLiteral("board.log"));
    BoardsimProcess board({"--log", log});
    ASSERT_TRUE(board.Started()) << board.Errors().toStdString();
    RunningWindow quadmeter(QStringLiteral(QUADMETER_PATH), {"--ports", board.Path(), "--connect"},
                            offscreen());
    // Connected once the board hears its polls.
    ASSERT_TRUE(WaitUntil([&] { return ReadBoardLog(log).size() >= 4; }, WaitMs));
    RunningWindow unimeter(QStringLiteral(UNIMETER_PATH), {"--ports", board.Path(), "--connect"},
                           offscreen());
    const QString expected = QStringLiteral("unimeter: cannot open COM1 (%1): it is in use by "
                                            "another program: quadmeter (PID %2); close that "
                                            "program, or disconnect it from the board, and try "
                                            "again")
                                 .arg(board.Path())
                                 .arg(quadmeter.ProcessId());
    EXPECT_EQ(unimeter.LineStarting(QStringLiteral("unimeter: ")).toStdString(),
              expected.toStdString());
}

// A user outside the group that owns the port reads, on standard error as in the box, the
// group and the command that joins it. Root may open anything, so the window runs as nobody.
TEST(Programs, WindowSaysWhichGroupToJoin)
{
    if (!other_user::Available())
        GTEST_SKIP() << "runs the window as another user, which takes root";
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BoardsimProcess board;
    ASSERT_TRUE(board.Started()) << board.Errors().toStdString();
    ASSERT_TRUE(other_user::GiveDeviceToGroup(board.Path(), "dialout"));
    const QString program = other_user::RunnableCopy(QStringLiteral(UNIMETER_PATH), dir.path());
    ASSERT_FALSE(program.isEmpty());
    RunningWindow window(
        QStringLiteral("setpriv"),
        other_user::SetprivArguments(program, {"--ports", board.Path(), "--connect"}), offscreen());
    EXPECT_EQ(window.LineStarting(QStringLiteral("unimeter: ")).toStdString(),
              ("unimeter: cannot open COM1 (" + board.Path() +
               "): permission denied; the device belongs to group dialout: join it with 'sudo "
               "usermod -aG dialout $USER', then log out and in again")
                  .toStdString());
}

// A record file the window cannot write is said on standard error too, in meterlog's words;
// the window goes on.
TEST(Programs, WindowsSayOnStandardErrorWhenTheRecordCannotBeWritten)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString inMissingFolder = dir.filePath(QStringLiteral("none/run.csv"));
    const QString jsonRecord = dir.filePath(QStringLiteral("run.jsonl"));
    {
        QFile file(jsonRecord);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"time\":\"2026-03-01T21:00:00.250-03:00\",\"input\":\"A0\",\"reading\":51,"
                   "\"volts\":2.7392578125}\n");
    }
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {inMissingFolder, QStringLiteral("No such file or directory")},
        {jsonRecord, QStringLiteral("it holds JSON lines, not CSV; append to a record of the "
                                    "same format, or choose a new file")},
    };
    for (const Program &p : Windows) {
        for (const Case &c : cases) {
            RunningWindow window(QString::fromLatin1(p.path), {"--record", c.path}, offscreen());
            EXPECT_EQ(
                window.LineStarting(QLatin1String(p.name) + QStringLiteral(": ")).toStdString(),
                (QLatin1String(p.name) + QStringLiteral(": cannot write to ") + c.path +
                 QStringLiteral(": ") + c.reason +
                 QStringLiteral("; measuring goes on without recording"))
                    .toStdString());
            EXPECT_TRUE(window.Running()) << p.name;
        }
    }
}

// --publish from the command line: the windows log in with the password from the environment
// and publish their readings, prefix/reading for unimeter and prefix/A0..A3 for quadmeter. The
// password is neither on their command line, nor in their environment once read, nor on
// standard error.
TEST(Programs, WindowsPublishWithThePasswordFromTheEnvironment)
{
    const QByteArray password = "right-pw-0815";
    MosquittoBroker broker(BrokerSetup::WithUsers({{"ana", password}}));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    struct Case {
        Program program;
        std::vector<QByteArray> topics;
    };
    const Case cases[] = {
        {Windows[0], {"lab/w/reading"}},
        {Windows[1], {"lab/w/A0", "lab/w/A1", "lab/w/A2", "lab/w/A3"}},
    };
    for (const Case &c : cases) {
        MqttSubscriber subscriber(broker.Port(), "lab/w/#",
                                  SubscriberSetup::Login("ana", password));
        ASSERT_TRUE(subscriber.WaitSubscribed());
        BoardsimProcess board;
        ASSERT_TRUE(board.Started()) << board.Errors().toStdString();
        QProcessEnvironment env = offscreen();
        env.insert(QStringLiteral("METER_MQTT_PASSWORD"), QString::fromLatin1(password));
        RunningWindow window(QString::fromLatin1(c.program.path),
                             {"--ports", board.Path(), "--connect", "--publish",
                              broker.Url(QStringLiteral("lab/w"), QStringLiteral("ana"))},
                             env);
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (!window.Running())
                    return true;
                for (const QByteArray &topic : c.topics)
                    if (subscriber.Payloads(topic).empty())
                        return false;
                return true;
            },
            WaitMs))
            << c.program.name;
        ASSERT_TRUE(window.Running()) << c.program.name << ": " << window.StandardError().data();
        for (const QByteArray &topic : c.topics)
            EXPECT_FALSE(subscriber.Payloads(topic).empty()) << topic.toStdString();
        const std::vector<QByteArray> status = subscriber.Payloads("lab/w/status");
        EXPECT_NE(std::find(status.begin(), status.end(), "online"), status.end())
            << c.program.name;
        // Nor in the environment, which every program started from the window inherits.
        for (const char *name : {"cmdline", "environ"}) {
            QFile file(
                QStringLiteral("/proc/%1/%2").arg(window.ProcessId()).arg(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            EXPECT_FALSE(file.readAll().contains(password)) << c.program.name << " " << name;
        }
        EXPECT_FALSE(window.StandardError().contains(password)) << c.program.name;
    }
}

} // namespace
