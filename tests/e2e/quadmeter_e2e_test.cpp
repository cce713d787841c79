#include "boardsim_process.h"
#include "box_recorder.h"
#include "event_wait.h"
#include "quadmeter/tform1.h"
#include "reading.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr std::chrono::milliseconds WaitMs{8000};

float voltsOf(int reading)
{
    return core::ReadingToVolts(reading >> 8, reading & 0xFF);
}

// Four inputs at four different voltages: each gauge shows its own input, polled in turn.
TEST(QuadmeterWithSimulatedBoard, EachGaugeShowsItsOwnInputInPollOrder)
{
    BoxRecorder recorder;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("received.log"));
    const int readings[] = {93, 372, 652, 1000}; // 5, 20, 35 and 53.7 V
    BoardsimProcess board({"--volts", "0=5", "--volts", "1=20", "--volts", "2=35", "--reading",
                           "3=1000", "--pace", "--log", log});
    ASSERT_FALSE(board.Path().isEmpty());
    qputenv("METER_PORTS", board.Path().toLocal8Bit());
    quadmeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Puerto->setCurrentIndex(0);
    emit form.Puerto->activated(0);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_EQ(form.Connected, 1);

    const auto allShown = [&](const int(&expected)[4]) {
        return WaitUntil(
            [&] {
                for (int c = 0; c < 4; ++c)
                    if (form.Gauge(c)->Position() != voltsOf(expected[c]))
                        return false;
                return true;
            },
            WaitMs);
    };
    ASSERT_TRUE(allShown(readings));

    // A changed input moves its own needle only.
    board.Command("2=100");
    const int changed[] = {93, 372, 100, 1000};
    EXPECT_TRUE(allShown(changed));

    RunEventLoopFor(
        std::chrono::milliseconds(500)); // a few more rounds of the poll for the board's log
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(form.Gauge(c)->Position(), 0.0f);

    // The board saw the inputs named in turn 0, 1, 2, 3, 0, ... (a tick before the reply names
    // the same input again), and each request came at least the board's 5 ms after its channel
    // byte, timed on the board's side of the line.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    struct Byte {
        double at;
        int value;
    };
    std::vector<Byte> bytes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2)
            bytes.push_back({fields[0].toDouble(), fields[1].toInt(nullptr, 16)});
    }
    // Channel bytes in the order sent, repeats (a tick before the reply) folded.
    std::vector<int> named;
    std::vector<double> gaps;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i].value > 3)
            continue;
        if (named.empty() || named.back() != bytes[i].value)
            named.push_back(bytes[i].value);
        ASSERT_EQ(bytes[i + 1].value, 0xFE) << "byte " << i;
        gaps.push_back(bytes[i + 1].at - bytes[i].at);
    }
    // The board stamps a byte when it gets round to reading it, so one stamp can come late on a
    // busy machine; a request sent without the pause would show as no gap at all, every time.
    ASSERT_FALSE(gaps.empty());
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 0.0049) << "median pause before the request";
    const auto shortOnes =
        std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < 0.0045; });
    EXPECT_LE(shortOnes * 5, long(gaps.size())) << "pauses shorter than 4.5 ms";

    // A reply delayed past a tick on a busy machine can credit the next input without its own
    // channel byte; otherwise each input follows the one before.
    int inTurn = 0;
    for (std::size_t i = 1; i < named.size(); ++i)
        inTurn += named[i] == (named[i - 1] + 1) % 4;
    ASSERT_GE(named.size(), 9u);
    EXPECT_GE(inTurn * 10, int(named.size() - 1) * 8);
    const std::vector<int> round{0, 1, 2, 3, 0};
    EXPECT_NE(std::search(named.begin(), named.end(), round.begin(), round.end()), named.end())
        << "a whole round 0, 1, 2, 3, 0";
    if (::testing::Test::HasFailure())
        for (const Byte &b : bytes)
            std::fprintf(stderr, "%.6f %02x\n", b.at, b.value);
    EXPECT_TRUE(recorder.boxes.empty());
    qunsetenv("METER_PORTS");
}

TEST(QuadmeterWithSimulatedBoard, DeviceLossIsReportedOnceThenReconnectWorks)
{
    BoxRecorder recorder;
    auto board = std::make_unique<BoardsimProcess>(QStringList{"--reading", "0=400"});
    qputenv("METER_PORTS", board->Path().toLocal8Bit());
    quadmeter::TForm1 form;
    form.Puerto->setCurrentIndex(0);
    emit form.Puerto->activated(0);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.instrumento1->Position() == voltsOf(400); }, WaitMs));
    board->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }, WaitMs));
    RunEventLoopFor(std::chrono::milliseconds(400));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_EQ(form.Boton1->text(), QStringLiteral("Conectar con Arduino"));

    board = std::make_unique<BoardsimProcess>(QStringList{"--reading", "0=800"});
    qputenv("METER_PORTS", board->Path().toLocal8Bit());
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 1);
    EXPECT_TRUE(WaitUntil([&] { return form.instrumento1->Position() == voltsOf(800); }, WaitMs));
    qunsetenv("METER_PORTS");
}

} // namespace
