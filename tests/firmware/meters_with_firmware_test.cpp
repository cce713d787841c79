// Both windows, offscreen, against the board's firmware running on the simulated chip.
// Expected volts follow the simulated converter: reading = mV * 1023 / 5000, volts =
// reading * 55 / 1024.
#include "core/reading.h"
#include "quadmeter/tform1.h"
#include "tests/firmware/support/avrsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/quadmeter_gauges.h"
#include "unimeter/tform1.h"
#include "tests/support/window_steps.h"

#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using firmware_test::AvrsimProcess;
using firmware_test::FirmwareCase;
using firmware_test::SimulatedReading;
using namespace std::chrono_literals;

// A starved machine makes the program miss ticks and pair replies wrongly for a while; the
// waits end as soon as the condition holds, so they can be long. Nothing here is timed.
constexpr auto WaitTime = 30s;

float VoltsFor(unsigned millivolts)
{
    // Exact in single precision: reading * 55 < 2^24 and 1024 is a power of two.
    return float(SimulatedReading(millivolts) * 55) / 1024.0f;
}

template <typename Form> void ConnectToCom1(Form &form)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PickCom1(form);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_EQ(form.Connected, 1);
}

bool UnimeterShows(unimeter::TForm1 &form, unsigned millivolts)
{
    const float volts = VoltsFor(millivolts);
    const QString text = QString::fromStdString(core::VoltsToText(volts));
    return WaitUntil(
        [&] {
            return form.instrumento1->Position() == volts && form.lcd->Indicatorstring() == text;
        },
        WaitTime);
}

// Each window against the board's firmware and against the test firmware that keeps timers
// running while it sleeps: the harness must answer the meters' exchanges alike.
class UnimeterWithFirmware : public testing::TestWithParam<FirmwareCase>
{
};

TEST_P(UnimeterWithFirmware, GaugeAndIndicatorFollowTheInput)
{
    BoxRecorder boxes;
    AvrsimProcess harness({"--mv", "0=2498", "--mv", "1=5000"}, GetParam().path);
    const EnvScope ports("METER_PORTS", QByteArray::fromStdString(harness.TerminalPath()));
    unimeter::TForm1 form;
    ConnectToCom1(form);

    // 2498 mV: reading 0x01FF, 27.4462890625 V; the others give the awkward reply bytes 0x03,
    // 0x11, 0x13 and 0x0D, full scale and zero.
    EXPECT_TRUE(UnimeterShows(form, 2498)) << form.lcd->Indicatorstring().toStdString();
    for (const unsigned millivolts : {3769u, 3837u, 1345u, 3818u, 5000u, 0u}) {
        SCOPED_TRACE(millivolts);
        ASSERT_TRUE(harness.SetInputMillivolts(0, millivolts));
        EXPECT_TRUE(UnimeterShows(form, millivolts)) << form.lcd->Indicatorstring().toStdString();
    }
    EXPECT_EQ(form.lcd->Indicatorstring(), QStringLiteral("0"));

    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Lines "<ms> rx <hex>" of the harness's log: the bytes the board received, in order.
std::vector<int> ReceivedBytes(const std::filesystem::path &log)
{
    std::ifstream in(log);
    std::vector<int> bytes;
    double ms = 0;
    std::string direction;
    std::string hex;
    while (in >> ms >> direction >> hex) {
        if (direction == "rx")
            bytes.push_back(std::stoi(hex, nullptr, 16));
    }
    return bytes;
}

// Channel bytes 0, 1, 2, 3 one after the other somewhere in the board's input.
bool HasFullRound(const std::vector<int> &received)
{
    int run = 0;
    int last = -1;
    for (const int byte : received) {
        if (byte > 3)
            continue;
        if (run > 0 && byte == (last + 1) % 4)
            ++run;
        else
            run = byte == 0 ? 1 : 0;
        last = byte;
        if (run >= 4)
            return true;
    }
    return false;
}

class QuadmeterWithFirmware : public testing::TestWithParam<FirmwareCase>
{
};

TEST_P(QuadmeterWithFirmware, EachGaugeShowsItsInputPolledInTurn)
{
    BoxRecorder boxes;
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() /
        ("quadmeter-firmware-" + std::to_string(getpid()) + "-" + GetParam().name + ".log");
    std::array<unsigned, 4> millivolts{1000, 2498, 3837, 5000};
    AvrsimProcess harness({"--log", log.string(), "--mv", "0=1000", "--mv", "1=2498", "--mv",
                           "2=3837", "--mv", "3=5000"},
                          GetParam().path);
    const EnvScope ports("METER_PORTS", QByteArray::fromStdString(harness.TerminalPath()));
    quadmeter::TForm1 form;
    ConnectToCom1(form);

    const auto allShown = [&] {
        return GaugesComeToShow(form,
                                {VoltsFor(millivolts[0]), VoltsFor(millivolts[1]),
                                 VoltsFor(millivolts[2]), VoltsFor(millivolts[3])},
                                WaitTime);
    };
    ASSERT_TRUE(allShown());

    // A changed input moves its own needle; the others stay.
    millivolts[2] = 1345;
    ASSERT_TRUE(harness.SetInputMillivolts(2, millivolts[2]));
    EXPECT_TRUE(allShown());
    millivolts[0] = 0;
    ASSERT_TRUE(harness.SetInputMillivolts(0, millivolts[0]));
    EXPECT_TRUE(allShown());

    // The board is asked for inputs 0, 1, 2, 3, 0, ... A tick that comes before its exchange is
    // complete (a starved machine) polls the same input again and the late reply then pairs
    // with the next one, so we wait for one full round in a row rather than demand it of
    // every tick.
    EXPECT_TRUE(WaitUntil([&] { return HasFullRound(ReceivedBytes(log)); }, WaitTime));

    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    EXPECT_EQ(form.Connected, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    harness.Stop(SIGTERM);

    // Polling starts at input 0, and each channel byte is followed by its request.
    const std::vector<int> received = ReceivedBytes(log);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), 0);
    int channelBytes = 0;
    for (std::size_t i = 0; i + 1 < received.size(); ++i) {
        if (received[i] > 3)
            continue;
        ++channelBytes;
        EXPECT_EQ(received[i + 1], 0xFE) << "after channel byte " << channelBytes;
    }
    EXPECT_GE(channelBytes, 8);
    if (!HasFailure())
        std::filesystem::remove(log);
}

// The busy-polling firmware is left to the byte-level tests, which send the same exchanges but
// set no deadline: simulating a chip that never sleeps takes a sixth to a third of a core in
// real time, which a starved machine does not always give, and the windows' 50 ms ticks would
// then meet a board slower than any real one.
std::vector<FirmwareCase> WindowFirmwares()
{
    std::vector<FirmwareCase> firmwares = firmware_test::AllFirmwares();
    std::erase_if(firmwares, [](const FirmwareCase &f) {
        return f.path == AvrsimProcess::BusyPollFirmwarePath();
    });
    return firmwares;
}

const auto FirmwareName = [](const testing::TestParamInfo<FirmwareCase> &info) {
    return info.param.name;
};
INSTANTIATE_TEST_SUITE_P(Firmwares, UnimeterWithFirmware, testing::ValuesIn(WindowFirmwares()),
                         FirmwareName);
INSTANTIATE_TEST_SUITE_P(Firmwares, QuadmeterWithFirmware, testing::ValuesIn(WindowFirmwares()),
                         FirmwareName);

} // namespace
