#include "core/reading.h"
#include "quadmeter/tform1.h"
#include "tests/support/board_log.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/quadmeter_gauges.h"
#include "tests/support/window_steps.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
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
    const EnvScope ports("METER_PORTS", board.Path().toLocal8Bit());
    quadmeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PickCom1(form);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_EQ(form.Connected, 1);

    const auto voltsOfAll = [](const int(&four)[4]) {
        return std::array<float, 4>{voltsOf(four[0]), voltsOf(four[1]), voltsOf(four[2]),
                                    voltsOf(four[3])};
    };
    ASSERT_TRUE(GaugesComeToShow(form, voltsOfAll(readings), WaitMs));

    // A changed input moves its own needle only.
    board.Command("2=100");
    const int changed[] = {93, 372, 100, 1000};
    EXPECT_TRUE(GaugesComeToShow(form, voltsOfAll(changed), WaitMs));

    // What the board saw: the inputs named in turn 0, 1, 2, 3, 0 at least once (a tick that
    // comes before the reply names the same input again, and a reply late past a tick on a busy
    // machine can move the poll on by two), and requests a whole pause after their channel
    // bytes. A board scheduled late reads the two bytes together and sees no pause, but without
    // the pause on the line it would hardly ever see one: so wait until it has seen a few.
    const std::vector<int> round{0, 1, 2, 3, 0};
    const auto boardSawEnough = [&] {
        const std::vector<LoggedByte> bytes = ReadBoardLog(log);
        const std::vector<int> named = NamedChannels(bytes);
        const std::vector<double> pauses = RequestPauses(bytes);
        return std::search(named.begin(), named.end(), round.begin(), round.end()) != named.end() &&
               std::count_if(pauses.begin(), pauses.end(), [](double p) { return p >= 0.005; }) >=
                   3;
    };
    EXPECT_TRUE(WaitUntil(boardSawEnough, WaitMs));
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_TRUE(GaugesShow(form, {0, 0, 0, 0}));

    // Every channel byte came with its request right behind it.
    ASSERT_EQ(board.Terminate(), 0);
    const std::vector<LoggedByte> bytes = ReadBoardLog(log);
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i].byte <= 3) {
            EXPECT_EQ(bytes[i + 1].byte, 0xFEu) << "byte " << i;
        }
    }
    if (::testing::Test::HasFailure())
        for (const LoggedByte &b : bytes)
            std::fprintf(stderr, "%.6f %02x\n", b.seconds, b.byte);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST(QuadmeterWithSimulatedBoard, DeviceLossIsReportedOnceThenReconnectWorks)
{
    BoxRecorder recorder;
    auto board = std::make_unique<BoardsimProcess>(QStringList{"--reading", "0=400"});
    std::optional<EnvScope> ports(std::in_place, "METER_PORTS", board->Path().toLocal8Bit());
    quadmeter::TForm1 form;
    PickCom1(form);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.instrumento1->Position() == voltsOf(400); }, WaitMs));
    board->Kill();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }, WaitMs));
    RunPendingEvents();
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_EQ(form.Boton1->text(), QStringLiteral("Conectar con Arduino"));

    board = std::make_unique<BoardsimProcess>(QStringList{"--reading", "0=800"});
    ports.emplace("METER_PORTS", board->Path().toLocal8Bit());
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 1);
    EXPECT_TRUE(WaitUntil([&] { return form.instrumento1->Position() == voltsOf(800); }, WaitMs));
}

} // namespace
