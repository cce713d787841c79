#include "shell/application.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/raw_port.h"
#include "tests/platform/test_printers.h"
#include "tests/support/event_wait.h"
#include "serial/open_failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using platform::EVaCommError;
using platform::TVaComm;

struct OpenFailureCase {
    const char *name;
    int port;
    QByteArray meterPorts; // "@" stands for the board's terminal
    platform::OpenFailureReason reason;
};

void PrintTo(const OpenFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

using Reason = platform::OpenFailureReason;
const OpenFailureCase OpenFailureCases[] = {
    {"PortZeroNamesNoDevice", 0, "@", Reason::NoDevice},
    {"NoEntryForThePort", 2, "@", Reason::NoDevice},
    {"EmptyEntry", 1, ":@", Reason::NoDevice},
    {"MissingDevice", 1, "/nonexistent/tty0", Reason::Missing},
    {"NotATerminal", 1, "/dev/null", Reason::NotSerial},
};

class VaCommOpenFailure : public BoardFixture, public testing::WithParamInterface<OpenFailureCase>
{
};

TEST_P(VaCommOpenFailure, ThrowsAndStaysClosed)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    const OpenFailureCase &c = GetParam();
    QByteArray ports = c.meterPorts;
    ports.replace('@', board_->Path().toLocal8Bit());
    const EnvScope env("METER_PORTS", ports);
    comm_.SetPortNum(c.port);
    try {
        comm_.Open();
        FAIL() << "Open succeeded";
    } catch (const EVaCommError &e) {
        // Why, in the words the user reads on standard error, naming the port.
        ASSERT_NE(e.OpenFailure(), nullptr) << e.what();
        EXPECT_EQ(platform::ClassifyOpenFailure(*e.OpenFailure()), c.reason) << e.what();
        EXPECT_EQ(QString::fromUtf8(e.what()), platform::OpenFailureLine(*e.OpenFailure()));
        EXPECT_NE(std::string(e.what()).find(comm_.DeviceName().toStdString()), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(comm_.Active());
    EXPECT_FALSE(comm_.WriteChar(0xFE));
}

INSTANTIATE_TEST_SUITE_P(VaComm, VaCommOpenFailure, testing::ValuesIn(OpenFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

using VaComm = BoardFixture;

TEST_F(VaComm, DeviceNameFollowsThePattern)
{
    comm_.SetPortNum(3);
    EXPECT_EQ(comm_.DeviceName(), "COM3");
    auto settings = comm_.Settings();
    settings.DeviceName = "PORT%d:";
    settings.PortNum = 12;
    comm_.SetSettings(settings);
    EXPECT_EQ(comm_.DeviceName(), "PORT12:");
}

TEST_F(VaComm, ClosedPortTakesNothingAndYieldsNothing)
{
    EXPECT_FALSE(comm_.Active());
    EXPECT_FALSE(comm_.WriteChar(0xFE));
    EXPECT_EQ(comm_.ReadText(), "");
    EXPECT_NO_THROW(comm_.PurgeRead());
    EXPECT_NO_THROW(comm_.PurgeReadWrite());
    comm_.Close();
    EXPECT_FALSE(comm_.Active());
}

TEST_F(VaComm, OpenAgainWhileOpenThrowsAndKeepsThePort)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x2A7"}));
    comm_.Open();
    EXPECT_THROW(comm_.Open(), EVaCommError);
    EXPECT_TRUE(comm_.Active());
}

TEST_F(VaComm, SetPortNumWhileOpenThrowsAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    EXPECT_THROW(comm_.SetPortNum(4), EVaCommError);
    EXPECT_EQ(comm_.PortNum(), 1);
    EXPECT_TRUE(comm_.Active());
    comm_.Close();
    comm_.SetPortNum(4);
    EXPECT_EQ(comm_.PortNum(), 4);
}

TEST_F(VaComm, DevicePathIsTheBoardsTerminal)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    EXPECT_EQ(comm_.DevicePath(), board_->Path());
}

// Another program (here: a second component) cannot have the port while we hold it, also
// when it names the device through a link; once Close returns, it can.
TEST_F(VaComm, PortIsExclusiveUntilClosed)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("board");
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--link", link}));
    comm_.Open();

    for (const QString &path : {board_->Path(), link}) {
        const EnvScope env("METER_PORTS", path.toLocal8Bit());
        TVaComm other;
        other.SetPortNum(1);
        EXPECT_THROW(other.Open(), EVaCommError) << path.toStdString();
        EXPECT_FALSE(other.Active());
    }

    comm_.Close();
    EXPECT_FALSE(comm_.Active());
    TVaComm other;
    other.SetPortNum(1);
    EXPECT_NO_THROW(other.Open());
    EXPECT_TRUE(other.Active());
}

// A path is bytes: a link whose name is not valid text still leads to the board.
TEST_F(VaComm, PathThatIsNotValidTextOpensItsDevice)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155"}));
    const QByteArray link = QFile::encodeName(dir.path()) + "/placa-\xE9\xFF";
    ASSERT_EQ(::symlink(board_->Path().toLocal8Bit().constData(), link.constData()), 0);
    const EnvScope env("METER_PORTS", link);
    ASSERT_NO_THROW(comm_.Open());
    std::string text;
    comm_.OnRxChar = [&](int) { text += comm_.ReadText(); };
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text, "\x55");
}

// Close returns at once, and the board still gets its rest: the component's next Open comes no
// sooner than CloseDelay after the close.
TEST_F(VaComm, CloseReturnsAtOnceAndTheNextOpenWaitsOutTheRest)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    comm_.Open();
    QElapsedTimer sinceClose;
    sinceClose.start();
    comm_.Close();
    const auto closeTime = std::chrono::milliseconds(sinceClose.elapsed());
    RecordProperty("close_ms", int(closeTime.count()));
    EXPECT_LT(closeTime, TVaComm::CloseDelay) << "Close waited for the settle time";
    comm_.Open();
    EXPECT_GE(std::chrono::milliseconds(sinceClose.elapsed()), TVaComm::CloseDelay);
    EXPECT_TRUE(comm_.Active());
}

// Bytes that reached the terminal before the port was opened (here: a reply nobody read) are
// not handed to the new connection, as a real port starts with an empty queue.
TEST_F(VaComm, OpenStartsWithAnEmptyInputQueue)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155", "--garbage", "20"}));
    {
        RawPort earlier(board_->Path());
        ASSERT_TRUE(earlier.Write(std::string(1, '\xFE')));
        // The low byte 0x55 and the garbage after it wait unread in the terminal.
        ASSERT_TRUE(WaitUntil([&] { return earlier.Pending() >= 21; }));
    }
    comm_.Open();
    // A marker: 0xFF is answered with the reading's high byte 0x01. Stale bytes kept by the open
    // would come first, starting with 0x55.
    std::string text;
    comm_.OnRxChar = [&](int) { text += comm_.ReadText(); };
    ASSERT_TRUE(comm_.WriteChar(0xFF));
    ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text.front(), '\x01');
}

// Collects arrivals; optionally reads what each one announces.
struct ArrivalLog {
    explicit ArrivalLog(TVaComm &comm, bool read) : comm_(comm)
    {
        comm.OnRxChar = [this, read](int count) {
            counts.push_back(count);
            if (read)
                text += comm_.ReadText();
        };
    }
    TVaComm &comm_;
    std::vector<int> counts;
    std::string text;
};

TEST_F(VaComm, RequestsAreAnsweredInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x2A7"}));
    comm_.Open();
    ArrivalLog log(comm_, true);
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return log.text.size() >= 1; }));
    EXPECT_TRUE(comm_.WriteChar(0xFF));
    ASSERT_TRUE(WaitUntil([&] { return log.text.size() >= 2; }));
    EXPECT_EQ(log.text, std::string("\xA7\x02"));
}

// Reply bytes 0x00 are data: the text is counted, never cut at a NUL.
TEST_F(VaComm, ReadTextKeepsNulBytes)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0"}));
    comm_.Open();
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    EXPECT_TRUE(comm_.WriteChar(0xFF));
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    std::string text;
    ASSERT_TRUE(WaitUntil([&] {
        text += comm_.ReadText();
        return text.size() >= 3;
    }));
    EXPECT_EQ(text, std::string(3, '\0'));
}

TEST_F(VaComm, UnsolicitedBytesArriveWithoutRequests)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--unsolicited", "10", "--unsolicited-byte", "0x00"}));
    comm_.Open();
    ArrivalLog log(comm_, true);
    ASSERT_TRUE(WaitUntil([&] { return log.text.size() >= 3; }));
    EXPECT_EQ(log.text, std::string(log.text.size(), '\0'));
}

// Count is the number of bytes pending when the arrival was raised: all of them are read.
TEST_F(VaComm, ArrivalCountsThePendingBytes)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155", "--garbage", "7"}));
    comm_.Open();
    std::vector<std::pair<int, std::size_t>> seen;
    std::string text;
    comm_.OnRxChar = [&](int count) {
        const std::string read = comm_.ReadText();
        seen.emplace_back(count, read.size());
        text += read;
    };
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return text.size() >= 8; }));
    EXPECT_EQ(text.front(), '\x55');
    for (const auto &[count, read] : seen)
        EXPECT_EQ(std::size_t(count), read);
}

// A handler that runs a nested event loop (as a modal error box does) gets no nested arrival;
// the byte that came meanwhile raises exactly one arrival after it returns, and no more.
TEST_F(VaComm, ArrivalsNeverReenterTheHandler)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155"}));
    comm_.Open();
    int depth = 0;
    int maxDepth = 0;
    std::vector<int> counts;
    std::string secondRead;
    comm_.OnRxChar = [&](int count) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        counts.push_back(count);
        if (counts.size() == 1) {
            comm_.WriteChar(0xFF); // its reply comes while this handler still runs
            RunEventLoopFor(300ms);
        } else {
            secondRead = comm_.ReadText();
        }
        --depth;
    };
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return counts.size() >= 2; }));
    EXPECT_EQ(secondRead, std::string("\x55\x01"));
    // A marker request: its reply is the next arrival, with nothing raised before it.
    ASSERT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return counts.size() >= 3; }));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

// Bytes a handler leaves unread raise nothing more until new bytes come.
TEST_F(VaComm, UnreadBytesWaitForTheNextArrival)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x102"}));
    comm_.Open();
    ArrivalLog log(comm_, false);
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return log.counts.size() >= 1; }));
    // The next arrival is the reply to this request: the unread byte raised none of its own.
    EXPECT_TRUE(comm_.WriteChar(0xFF));
    ASSERT_TRUE(WaitUntil([&] { return log.counts.size() >= 2; }));
    EXPECT_EQ(log.counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(comm_.ReadText(), std::string("\x02\x01"));
}

// The handler's exceptions go to the standard error display; arrivals go on.
TEST_F(VaComm, HandlerExceptionDoesNotStopArrivals)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x102"}));
    std::vector<QString> shown;
    platform::Application::SetPresenter(
        [&](const QString &text, const QString &, platform::BoxIcon) { shown.push_back(text); });
    comm_.Open();
    int calls = 0;
    comm_.OnRxChar = [&](int) {
        ++calls;
        comm_.ReadText();
        throw std::out_of_range("No byte");
    };
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return calls >= 1; }));
    EXPECT_TRUE(comm_.WriteChar(0xFF));
    ASSERT_TRUE(WaitUntil([&] { return calls >= 2; }));
    platform::Application::SetPresenter({});
    EXPECT_EQ(shown, (std::vector<QString>{"No byte.", "No byte."}));
}

struct PurgeCase {
    const char *name;
    void (TVaComm::*purge)();
};

void PrintTo(const PurgeCase &c, std::ostream *os)
{
    *os << c.name;
}

const PurgeCase PurgeCases[] = {
    {"PurgeRead", &TVaComm::PurgeRead},
    {"PurgeReadWrite", &TVaComm::PurgeReadWrite},
};

class VaCommPurge : public BoardFixture, public testing::WithParamInterface<PurgeCase>
{
};

TEST_P(VaCommPurge, DiscardsPendingInput)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155", "--garbage", "5"}));
    comm_.Open();
    ArrivalLog log(comm_, false);
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    ASSERT_TRUE(WaitUntil([&] { return !log.counts.empty() && log.counts.back() >= 6; }));
    EXPECT_NO_THROW((comm_.*GetParam().purge)());
    EXPECT_EQ(comm_.ReadText(), "");
    EXPECT_TRUE(comm_.Active());
    // The line still works after the purge.
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    std::string text;
    ASSERT_TRUE(WaitUntil([&] {
        text += comm_.ReadText();
        return !text.empty();
    }));
    EXPECT_EQ(text.front(), '\x55');
}

INSTANTIATE_TEST_SUITE_P(VaComm, VaCommPurge, testing::ValuesIn(PurgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A flood that nobody reads keeps at most ReadSize bytes, the newest, and arrivals go on.
TEST_F(VaComm, FloodNobodyReadsStaysBounded)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--reading", "0=0x155", "--garbage", "3000"}));
    auto settings = comm_.Settings();
    settings.ReadSize = 64;
    comm_.SetSettings(settings);
    comm_.Open();
    ArrivalLog log(comm_, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(comm_.WriteChar(0xFE));
    // 4 * 3001 bytes come: wait until the oldest have given way.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::find(log.counts.begin(), log.counts.end(), 64) != log.counts.end(); }));
    for (const int count : log.counts)
        EXPECT_LE(count, 64);
    const std::size_t arrivalsBefore = log.counts.size();
    EXPECT_LE(comm_.ReadText().size(), 64u);
    comm_.OnRxChar = [&](int count) { log.counts.push_back(count); };
    EXPECT_TRUE(comm_.WriteChar(0xFE));
    EXPECT_TRUE(WaitUntil([&] { return log.counts.size() > arrivalsBefore; }));
}

// A board that stops reading: the device queue fills, then WriteChar refuses beyond WriteSize
// instead of blocking or growing without bound, and the port is not taken for lost.
TEST_F(VaComm, WriteQueueIsBounded)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard());
    auto settings = comm_.Settings();
    settings.WriteSize = 16;
    comm_.SetSettings(settings);
    comm_.Open();
    bool lost = false;
    comm_.OnDeviceLost = [&](const QString &) { lost = true; };
    board_->Pause();
    int refused = 0;
    for (int i = 0; i < 100000 && refused == 0; ++i)
        refused += comm_.WriteChar(0x10) ? 0 : 1;
    EXPECT_EQ(refused, 1);
    board_->Resume();
    // The board reads again: once the queue has room, a request is taken and answered.
    ArrivalLog log(comm_, true);
    ASSERT_TRUE(WaitUntil([&] { return comm_.WriteChar(0xFE); }));
    ASSERT_TRUE(WaitUntil([&] { return !log.text.empty(); }));
    EXPECT_TRUE(comm_.Active());
    EXPECT_FALSE(lost);
}

} // namespace
