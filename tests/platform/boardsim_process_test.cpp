/*
 * Runs the board simulator as a separate process and judges it only from outside, by its exit
 * code, standard streams, log file, symbolic link and the bytes on its terminal. Tests of a
 * running board start it through BoardsimProcess, confirm Started(), open a RawPort on Path() and
 * compare replies with requests. In those requests a byte 0 to 3 picks an input, 0xFE asks for the
 * low byte of its reading and 0xFF for the high byte. Tests where the program must refuse to run,
 * or needs an unusual start, drive a plain QProcess instead.
 */
#include "tests/platform/process_cpu.h"
#include "tests/platform/raw_port.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/event_wait.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Serves both as the limit handed to single reads and as the overall deadline of the polling loop
// in StandardInputChangesAReading.
constexpr std::chrono::milliseconds ReplyTimeout = 10s;

// The range constructor keeps 0x00 bytes, where building from a C string would stop at the first
// one, and unsigned char lets values such as 0xFE be listed without a narrowing error.
std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(Boardsim, HelpExplainsEveryOption)
{
    QProcess help;
    help.start(BoardsimProcess::Program(), {"--help"});
    // The exit code and the collected output are meaningful only once the process has ended, so a
    // timeout stops the test here.
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char *option :
         {"--reading", "--volts", "--fixed", "--delay", "--drop", "--unsolicited",
          "--unsolicited-byte", "--garbage", "--pace", "--link", "--log", "--help"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
}

// The name becomes the suffix of the generated test's name, so it must be unique within the table
// and made of letters and digits.
struct BadOptionsCase {
    const char *name;
    QStringList options;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type; a failure then shows the case name instead of a dump of the object.
void PrintTo(const BadOptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

// The numeric rows sit just past a limit: input 4 follows the last input 3, 65536 is one more than
// 16 bits hold, and 0x100 is one more than a byte holds.
const BadOptionsCase BadOptionsCases[] = {
    {"Unknown", {"--frobnicate"}},
    {"InputOutOfRange", {"--reading", "4=10"}},
    {"ReadingTooLarge", {"--reading", "0=65536"}},
    {"NoValue", {"--delay"}},
    {"NegativeDelay", {"--delay", "-1"}},
    {"NotANumber", {"--drop", "often"}},
    {"ByteTooLarge", {"--unsolicited-byte", "0x100"}},
};

class BoardsimBadOptions : public testing::TestWithParam<BadOptionsCase>
{
};

TEST_P(BoardsimBadOptions, RefusedWithUsageCode)
{
    QProcess bad;
    bad.start(BoardsimProcess::Program(), GetParam().options);
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardOutput().isEmpty()); // no terminal path printed
}

INSTANTIATE_TEST_SUITE_P(Boardsim, BoardsimBadOptions, testing::ValuesIn(BadOptionsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Boardsim, AnswersTheProtocolOnItsTerminal)
{
    // Covers the three ways to state a reading: decimal, hexadecimal and volts. 0x2A7 is answered
    // as low byte 0xA7 and high byte 0x02.
    BoardsimProcess board({"--reading", "0=5", "--reading", "1=0x2A7", "--volts", "2=27.5"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    ASSERT_TRUE(port.IsOpen());

    ASSERT_TRUE(port.Write(Bytes({0x01, 0xFE})));
    EXPECT_EQ(port.Read(1, ReplyTimeout), Bytes({0xA7}));
    // No channel byte is sent here: the pick of input 1 persists between writes, so the reply is
    // the high byte of 0x2A7.
    ASSERT_TRUE(port.Write(Bytes({0xFF})));
    EXPECT_EQ(port.Read(1, ReplyTimeout), Bytes({0x02}));
    // Bytes other than 0..3, 0xFE, 0xFF are ignored; 0x04 does not pick an input.
    ASSERT_TRUE(port.Write(Bytes({0x04, 0x10, 0x80, 0xFE})));
    // Still input 1. Had 0x04 been reduced to its low two bits, input 0 would have been picked and
    // the reply would be 0x05.
    EXPECT_EQ(port.Read(1, ReplyTimeout), Bytes({0xA7}));
    // 27.5 V on the 55 V scale is reading 512.
    ASSERT_TRUE(port.Write(Bytes({0x02, 0xFE, 0xFF})));
    // 512 is 0x200, so the low byte is 0x00 and the high byte 0x02; the zero also shows that a NUL
    // gets through.
    EXPECT_EQ(port.Read(2, ReplyTimeout), Bytes({0x00, 0x02}));
    // Channel byte 0x00 picks input 0 again.
    ASSERT_TRUE(port.Write(Bytes({0x00, 0xFE})));
    EXPECT_EQ(port.Read(1, ReplyTimeout), Bytes({0x05}));
}

TEST(Boardsim, RawTerminalPassesControlBytes)
{
    // The replies are bytes that a terminal in its usual line mode would act on: 0x03 interrupts,
    // 0x11 and 0x13 are flow control, and 0x0D and 0x0A are subject to line-end translation. The
    // low byte comes first, so 0x0D03 must arrive as 03 0D.
    for (const unsigned reading : {0x0D03u, 0x1311u, 0x0A0Du}) {
        BoardsimProcess board({"--reading", QStringLiteral("0=%1").arg(reading)});
        ASSERT_TRUE(board.Started());
        RawPort port(board.Path());
        ASSERT_TRUE(port.Write(Bytes({0xFE, 0xFF})));
        EXPECT_EQ(port.Read(2, ReplyTimeout), Bytes({static_cast<unsigned char>(reading & 0xFF),
                                                     static_cast<unsigned char>(reading >> 8)}))
            << reading;
    }
}

TEST(Boardsim, StandardInputChangesAReading)
{
    BoardsimProcess board({"--reading", "0=1"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    board.Command("0=0x203");
    // The command reaches the board some time after the write: poll until it shows.
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + ReplyTimeout;
    // A round can straddle the change and pair the old low byte 0x01 with the new high byte 0x02,
    // so only a complete new pair ends the loop early. The check after it tells success from a
    // timeout.
    while (reply != Bytes({0x03, 0x02}) && std::chrono::steady_clock::now() < deadline) {
        port.Write(Bytes({0xFE, 0xFF}));
        reply = port.Read(2, ReplyTimeout);
    }
    EXPECT_EQ(reply, Bytes({0x03, 0x02}));
}

TEST(Boardsim, DropsEveryNthReply)
{
    BoardsimProcess board({"--reading", "0=0x155", "--drop", "2"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    // Replies 2 and 4 are dropped, and both answer 0xFF. What remains are replies 1, 3 and 5, each
    // the low byte 0x55 of 0x155; a 0x01 among them would mean the wrong ones were dropped.
    ASSERT_TRUE(port.Write(Bytes({0xFE, 0xFF, 0xFE, 0xFF, 0xFE})));
    EXPECT_EQ(port.Read(3, ReplyTimeout), Bytes({0x55, 0x55, 0x55}));
    // Listens on for a while, so that a reply which was merely late rather than dropped would
    // still be noticed.
    EXPECT_EQ(port.ReadFor(200ms), "");
}

TEST(Boardsim, GarbageFollowsEachReply)
{
    BoardsimProcess board({"--reading", "0=0x155", "--garbage", "9"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    ASSERT_TRUE(port.Write(Bytes({0xFE})));
    // One reply byte plus nine garbage bytes. Only the first byte has a known value, so the rest
    // are checked by count alone.
    const std::string text = port.Read(10, ReplyTimeout);
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text.front(), '\x55');
}

TEST(Boardsim, SendsUnsolicitedBytes)
{
    BoardsimProcess board({"--unsolicited", "10", "--unsolicited-byte", "0x33"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    // Nothing was written to the port, so these bytes come unasked; 0x33 is the character '3'.
    EXPECT_EQ(port.Read(3, ReplyTimeout), "333");
}

// Timing options only ever slow replies down, so lower bounds are safe on a loaded machine.
TEST(Boardsim, PaceHoldsTheByteTime)
{
    BoardsimProcess board({"--pace", "--garbage", "19"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    // The clock starts before the request is written, so time spent on the way can only lengthen
    // the measured span and never break the lower bound.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.Write(Bytes({0xFE})));
    ASSERT_EQ(port.Read(20, ReplyTimeout).size(), 20u);
    // 20 bytes at 1.042 ms each: the last leaves no sooner than 19 byte times after the first.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 19 * 1042us);
}

TEST(Boardsim, DelayHoldsEachReply)
{
    BoardsimProcess board({"--delay", "100"});
    ASSERT_TRUE(board.Started());
    RawPort port(board.Path());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.Write(Bytes({0xFE})));
    ASSERT_EQ(port.Read(1, ReplyTimeout).size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(Boardsim, LogsReceivedBytesWithTimes)
{
    // Declared before the board, so it is destroyed after it and the directory outlives the
    // process object that logs into it.
    const QTemporaryDir dir;
    const QString logPath = dir.filePath("log");
    BoardsimProcess board({"--log", logPath});
    ASSERT_TRUE(board.Started());
    // Trimming removes the final line break, which would otherwise add an empty last element.
    // Empty text is handled apart because splitting it yields one empty element, not an empty
    // list.
    const auto logLines = [&] {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        const QByteArray text = log.readAll().trimmed();
        return text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    };
    {
        RawPort port(board.Path());
        ASSERT_TRUE(port.Write(Bytes({0x02, 0xFE})));
        ASSERT_EQ(port.Read(1, ReplyTimeout).size(), 1u);
        // 0x77 is no request and gets no reply, so there is nothing to read that would prove its
        // arrival; the log has to be polled instead.
        ASSERT_TRUE(port.Write(Bytes({0x77})));
        // The log is written a line at a time: the third line is the board having seen 0x77.
        EXPECT_TRUE(WaitUntil([&] { return logLines().size() >= 3; }));
    }
    ASSERT_EQ(board.Terminate(), 0);
    // Read again after the exit, when the log can no longer grow, so that the exact count is
    // meaningful.
    const QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    // Starts below zero so that a first time of 0 passes; equal times on neighbouring lines are
    // accepted as well.
    double last = -1;
    const char *bytes[] = {"02", "fe", "77"};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        ASSERT_EQ(fields.size(), 2) << lines[i].toStdString();
        EXPECT_EQ(fields[1], bytes[i]);
        const double t = fields[0].toDouble();
        EXPECT_GE(t, last);
        last = t;
    }
}

// The parameter is the number of the signal sent to the board.
class BoardsimStops : public testing::TestWithParam<int>
{
};

TEST_P(BoardsimStops, CleanlyRemovingItsLink)
{
    const QTemporaryDir dir;
    const QString link = dir.filePath("COM1");
    BoardsimProcess board({"--link", link});
    ASSERT_TRUE(board.Started());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), board.Path());
    board.Signal(GetParam());
    // An exit code of 0 requires that the board handles the signal, since the default action of
    // all three would kill it.
    EXPECT_EQ(board.WaitForExit(), 0);
    EXPECT_FALSE(QFileInfo::exists(link));
    // exists() follows links and is also false for a dangling one, so this second check is what
    // proves that the link itself is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// sigabbrev_np gives the name without its prefix, such as "TERM" for SIGTERM, which is valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(Boardsim, BoardsimStops, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// Another board that took the link's name meanwhile keeps it when this one ends.
TEST(Boardsim, LeavesALinkThatNoLongerPointsAtItsTerminal)
{
    const QTemporaryDir dir;
    const QString link = dir.filePath("COM1");
    BoardsimProcess first({"--link=" + link});
    ASSERT_TRUE(first.Started());
    BoardsimProcess second({"--link", link});
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), second.Path());
    // The first board ends while the link already names the second one's terminal, so it has to
    // compare the target before removing anything.
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), second.Path());
    EXPECT_EQ(second.Terminate(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(Boardsim, RefusesToReplaceAFileWithItsLink)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("COM1");
    {
        // The inner scope closes the file, and so flushes its text, before the board is started.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    QProcess board;
    board.start(BoardsimProcess::Program(), {"--link", path});
    ASSERT_TRUE(board.waitForFinished(30000));
    // A link that cannot be made ends with code 1, distinct from the 2 given for bad options.
    EXPECT_EQ(board.exitCode(), 1);
    EXPECT_TRUE(board.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QString::fromLocal8Bit(board.readAllStandardError()).contains(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

// Started with standard input closed (as some launchers do), the board neither reads its
// own terminal as commands nor spins on the missing input.
TEST(Boardsim, WorksWithStandardInputClosed)
{
    QProcess process;
    // Runs in the child between fork and exec. With descriptor 0 free, the next file the program
    // opens receives that number, which is how its own terminal could end up as standard input.
    process.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    process.start(BoardsimProcess::Program(), {"--reading", "0=0x2A7"});
    ASSERT_TRUE(process.waitForStarted(30000));
    // Waits for a whole line, as the path may arrive in pieces. waitForReadyRead returns false on
    // a timeout or when the process ends, which ends the loop and leaves the path check to fail.
    while (!process.canReadLine() && process.waitForReadyRead(30000))
        ;
    const QString path = QString::fromLocal8Bit(process.readLine()).trimmed();
    ASSERT_FALSE(path.isEmpty());
    {
        RawPort port(path);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(port.Write(Bytes({0xFE, 0xFF})));
            EXPECT_EQ(port.Read(2, ReplyTimeout), Bytes({0xA7, 0x02}));
        }
    }
    const auto before = ProcessCpuTime(process.processId());
    std::this_thread::sleep_for(500ms);
    // A process spinning on one core would use close to the full 500 ms of this interval.
    EXPECT_LT(ProcessCpuTime(process.processId()) - before, 100ms);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
}

// With a client gone (or none yet) the board sleeps in poll(): it must not spin.
TEST(Boardsim, IdleBoardUsesNoCpu)
{
    BoardsimProcess board({"--unsolicited", "50"});
    ASSERT_TRUE(board.Started());
    {
        // Opening and closing the port once puts the board in the state after a client has left,
        // while its unsolicited bytes are still switched on.
        RawPort port(board.Path());
        port.Write(Bytes({0xFE}));
        port.Read(1, ReplyTimeout);
    }
    const long long pid = board.ProcessId();
    const auto before = ProcessCpuTime(pid);
    std::this_thread::sleep_for(1s);
    const auto used = ProcessCpuTime(pid) - before;
    EXPECT_LT(used, 100ms); // a spin gets at least a third of a core even under load
}

} // namespace
