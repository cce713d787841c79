#include "tests/robustness/window_fixture.h"
#include "tests/support/event_wait.h"
#include "tests/support/port_holder.h"

#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace
{

using HeldPort = WindowRobustness;

// The bytes the board was sent, from its log ("<seconds> <hex byte>" lines).
std::vector<int> BytesReceived(const QString &log)
{
    QFile file(log);
    std::vector<int> bytes;
    if (!file.open(QIODevice::ReadOnly))
        return bytes;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() == 2)
            bytes.push_back(fields[1].toInt(nullptr, 16));
    }
    return bytes;
}

// A modem manager probes the board's port while the window is connected: it takes bytes and
// writes "AT\r", but the device is still there. No report, polling goes on, and once it lets go
// the readings are right again.
TEST_P(HeldPort, ProbingProgramIsNoLoss)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--fixed", "--reading", "0=400"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    window_->Click();
    ASSERT_TRUE(WaitShows(400));

    PortHolder prober(board_->Path(), PortHolder::Kind::Prober);
    ASSERT_TRUE(prober.Holding()) << prober.Error().toStdString();
    // Such company used to be taken for a lost device within about 1.3 s.
    ASSERT_TRUE(WaitUntil(
        [&] { return !recorder_.boxes.empty() || !window_->Connected() || prober.Probes() >= 12; },
        WaitMs));
    EXPECT_TRUE(recorder_.boxes.empty()) << recorder_.boxes.front().text.toStdString();
    EXPECT_TRUE(window_->Connected());
    RecordProperty("bytes_taken_by_the_prober", int(prober.BytesStolen()));

    prober.Release();
    board_->Command("0=401");
    EXPECT_TRUE(WaitShows(401));
    EXPECT_TRUE(recorder_.boxes.empty());
}

// A serial terminal holds the port exclusively: the open-failure box once, nothing changed;
// once it lets go, the next click connects.
TEST_P(HeldPort, ExclusiveHolderGivesTheOpenFailureBoxOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--fixed", "--reading", "0=402"}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    PortHolder terminal(board_->Path(), PortHolder::Kind::Exclusive);
    ASSERT_TRUE(terminal.Holding()) << terminal.Error().toStdString();

    window_->Click();
    ASSERT_EQ(recorder_.boxes.size(), 1u);
    EXPECT_EQ(recorder_.boxes[0].text, window_->OpenFailureText());
    EXPECT_EQ(recorder_.boxes[0].caption, window_->OpenFailureCaption());
    // In use, not a lock file that could not be made.
    EXPECT_TRUE(recorder_.boxes[0].details.startsWith("COM1 (" + board_->Path() +
                                                      ") está en uso por otro programa: "))
        << recorder_.boxes[0].details.toStdString();
    EXPECT_TRUE(window_->Disconnected());

    terminal.Release();
    window_->Click();
    EXPECT_TRUE(WaitShows(402));
    EXPECT_EQ(recorder_.boxes.size(), 1u);
}

// A second window of the same program tries the port the first one holds: it gets the box,
// while the first one polls on undisturbed and nothing else reaches the board.
TEST_P(HeldPort, SecondInstanceGetsTheBoxAndTheFirstPollsOn)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("received.log"));
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--fixed", "--reading", "0=403", "--log", log}));
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    window_->Click();
    ASSERT_TRUE(WaitShows(403));

    const auto second = MeterWindow::Open(GetParam());
    ASSERT_TRUE(second);
    second->Click();
    ASSERT_EQ(recorder_.boxes.size(), 1u);
    EXPECT_EQ(recorder_.boxes[0].text, second->OpenFailureText());
    EXPECT_TRUE(second->Disconnected());

    board_->Command("0=404");
    EXPECT_TRUE(WaitShows(404));
    EXPECT_TRUE(window_->Connected());
    window_->Click();
    ASSERT_TRUE(window_->Disconnected());
    EXPECT_EQ(recorder_.boxes.size(), 1u);

    // Only the first window's polls: the request bytes, and channel bytes for four inputs.
    const std::set<int> polls = GetParam() == Program::Unimeter
                                    ? std::set<int>{0xFE, 0xFF}
                                    : std::set<int>{0, 1, 2, 3, 0xFE, 0xFF};
    const std::vector<int> received = BytesReceived(log);
    EXPECT_FALSE(received.empty());
    for (const int byte : received)
        ASSERT_TRUE(polls.count(byte)) << "stray byte " << byte;
}

FOR_BOTH_PROGRAMS(HeldPort);

} // namespace
