/*
 * Drives the unimeter window against a simulated board in a separate process, from connecting to
 * the loss of the board. The board starts first, because its path goes into METER_PORTS before the
 * button is clicked. Each reading set must then reach both the gauge and the text display, and
 * killing the board must bring one message and reset the window.
 */
#include "core/reading.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "unimeter/tform1.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

constexpr std::chrono::milliseconds WaitMs{8000};

bool shows(unimeter::TForm1 &form, std::uint16_t reading)
{
    // The two arguments are the high and the low byte: 700 is 2 * 256 + 188, so 2 and 188.
    const float volts = core::ReadingToVolts(reading >> 8, reading & 0xFF);
    const QString text = QString::fromStdString(core::VoltsToText(volts));
    return WaitUntil(
        [&] {
            return form.instrumento1->Position() == volts && form.lcd->Indicatorstring() == text;
        },
        WaitMs);
}

// A user starts the simulated board, then unimeter, clicks connect and watches the reading; then
// the board goes away.
TEST(UnimeterWithSimulatedBoard, FollowsTheBoardAndSurvivesItsLoss)
{
    BoxRecorder recorder;
    BoardsimProcess board({"--reading", "0=700", "--pace"});
    ASSERT_FALSE(board.Path().isEmpty());
    const EnvScope ports("METER_PORTS", board.Path().toLocal8Bit());
    unimeter::TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_EQ(form.Connected, 1);
    EXPECT_TRUE(shows(form, 700));
    board.Command("0=1023");
    EXPECT_TRUE(shows(form, 1023));
    EXPECT_EQ(form.lcd->Indicatorstring(), QStringLiteral("54.9462890625"));

    board.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }, WaitMs));
    // Let queued events run first, so that a second message would be counted.
    RunPendingEvents();
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.lcd->Indicatorstring(), QStringLiteral("0"));
    EXPECT_EQ(form.Boton1->text(), QStringLiteral(" Conectar UART"));
}

} // namespace
