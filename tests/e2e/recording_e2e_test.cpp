#include "core/reading.h"
#include "core/record_line.h"
#include "quadmeter/tform1.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/record_file.h"
#include "tests/support/window_steps.h"
#include "unimeter/tform1.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <variant>

namespace
{

constexpr std::chrono::milliseconds WaitMs{8000};

float voltsOf(std::uint16_t reading)
{
    return core::ReadingToVolts(reading >> 8, reading & 0xFF);
}

// Connects the way a user does: pick COM1 (the simulated board), click the button.
void connectWindow(unimeter::TForm1 &form)
{
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
}

void connectWindow(quadmeter::TForm1 &form)
{
    PickCom1(form);
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
}

float shownVolts(unimeter::TForm1 &form)
{
    return form.instrumento1->Position();
}

float shownVolts(quadmeter::TForm1 &form)
{
    return form.Gauge(0)->Position();
}

// The record says what the window shows: each line's volts are its reading's, and the last line
// of each input is what that input's gauge shows.
void expectRecordMatchesGauges(const QString &path, const std::map<std::string, float> &shown)
{
    std::map<std::string, double> last;
    for (const auto &r : RecordFileReadings(path)) {
        EXPECT_EQ(r.volts, double(voltsOf(r.reading))) << r.time;
        last[r.input] = r.volts;
    }
    for (const auto &[input, volts] : shown)
        EXPECT_EQ(last[input], double(volts)) << "input '" << input << "'";
}

std::size_t readingsOf(const QString &path, const std::string &input, std::uint16_t reading)
{
    const auto found = RecordFileReadings(path);
    return std::size_t(std::count_if(found.begin(), found.end(), [&](const auto &r) {
        return r.input == input && r.reading == reading;
    }));
}

// unimeter: one line per reading under the header, no input named, the reading and its volts
// to the last digit.
TEST(RecordingFromTheWindows, UnimeterRecordsEachReading)
{
    BoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    BoardsimProcess board({"--reading", "0=1023"});
    ASSERT_TRUE(board.Started());
    const EnvScope ports("METER_PORTS", board.Path().toLocal8Bit());
    unimeter::TForm1 form;
    form.RecordTo(path);
    connectWindow(form);
    ASSERT_TRUE(WaitUntil([&] { return readingsOf(path, "", 1023) >= 3; }, WaitMs));
    ASSERT_TRUE(WaitUntil([&] { return form.Exchange().RxState == 0; }, WaitMs));
    expectRecordMatchesGauges(path, {{"", form.instrumento1->Position()}});
    QTest::mouseClick(form.Boton1, Qt::LeftButton);

    const QList<QByteArray> lines = RecordFileLines(path);
    EXPECT_EQ(lines[0] + '\n', QByteArray(core::CsvHeader().data(), core::CsvHeader().size()));
    EXPECT_EQ(qsizetype(RecordFileReadings(path).size()), lines.size() - 1);
    EXPECT_TRUE(RecordFileIsWhole(path));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.endsWith(",,1023,54.9462890625");
    })) << "no input, the reading, the exact volts";
    EXPECT_TRUE(boxes.boxes.empty());
}

// quadmeter: each input on its own lines; what was in the file stays; after a disconnect and a
// new connect the lines go on in the same file, under the one header.
TEST(RecordingFromTheWindows, QuadmeterRecordsEachInputAndAppendsAcrossReconnects)
{
    BoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    const QByteArray earlier = "time,input,reading,volts\n"
                               "2026-03-01T21:05:09.042-03:00,A2,1023,54.9462890625\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    BoardsimProcess board(
        {"--reading", "0=93", "--reading", "1=372", "--reading", "2=652", "--reading", "3=1000"});
    ASSERT_TRUE(board.Started());
    const EnvScope ports("METER_PORTS", board.Path().toLocal8Bit());
    std::map<std::string, std::uint16_t> expected{
        {"A0", 93}, {"A1", 372}, {"A2", 652}, {"A3", 1000}};
    std::map<std::string, std::size_t> before; // lines of each input's reading so far
    const auto eachInputTwiceMore = [&] {
        return WaitUntil(
            [&] {
                return std::all_of(expected.begin(), expected.end(), [&](const auto &e) {
                    return readingsOf(path, e.first, e.second) >= before[e.first] + 2;
                });
            },
            WaitMs);
    };
    // Disconnect between exchanges (one cut mid-exchange is resumed by the next connect, and
    // the reading it completes with a reply of the new connection is dropped).
    const auto disconnectBetweenExchanges = [&](quadmeter::TForm1 &form) {
        ASSERT_TRUE(WaitUntil([&] { return form.Exchange().RxState == 0; }, WaitMs));
        expectRecordMatchesGauges(path, {{"A0", form.Gauge(0)->Position()},
                                         {"A1", form.Gauge(1)->Position()},
                                         {"A2", form.Gauge(2)->Position()},
                                         {"A3", form.Gauge(3)->Position()}});
        QTest::mouseClick(form.Boton1, Qt::LeftButton);
        ASSERT_EQ(form.Connected, 0);
        for (const auto &[input, reading] : expected)
            before[input] = readingsOf(path, input, reading);
    };

    quadmeter::TForm1 form;
    form.RecordTo(path);
    connectWindow(form);
    ASSERT_TRUE(eachInputTwiceMore());
    ASSERT_NO_FATAL_FAILURE(disconnectBetweenExchanges(form));

    board.Command("0=5");
    expected["A0"] = 5;
    before["A0"] = 0;
    QTest::mouseClick(form.Boton1, Qt::LeftButton);
    ASSERT_EQ(form.Connected, 1);
    ASSERT_TRUE(eachInputTwiceMore()) << "the new reading of A0, and the others on";
    ASSERT_NO_FATAL_FAILURE(disconnectBetweenExchanges(form));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith(earlier));
    EXPECT_EQ(content.count("time,input,reading,volts"), 1);
    EXPECT_TRUE(content.endsWith('\n'));
    EXPECT_EQ(qsizetype(RecordFileReadings(path).size()), RecordFileLines(path).size() - 1)
        << "every line but the header";
    EXPECT_TRUE(boxes.boxes.empty());
}

struct UnwritableCase {
    const char *name;
    bool quadmeter;
    const char *path; // relative paths go into the test's temporary folder
    int reason;       // errno
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnwritableRecord : public testing::TestWithParam<UnwritableCase>
{
};

// A record that cannot be opened (missing folder) or written (full device): one message with the
// system's reason, and the window goes on showing readings, connected.
TEST_P(UnwritableRecord, SaysSoOnceAndGoesOnMeasuring)
{
    const UnwritableCase &c = GetParam();
    BoxRecorder boxes;
    platform::Application::SetTitle(QStringLiteral("METER"));
    QTemporaryDir dir;
    const QString path = QString::fromLatin1(c.path).startsWith('/')
                             ? QString::fromLatin1(c.path)
                             : dir.filePath(QString::fromLatin1(c.path));
    BoardsimProcess board({"--reading", "0=100"});
    ASSERT_TRUE(board.Started());
    const EnvScope ports("METER_PORTS", board.Path().toLocal8Bit());
    std::variant<std::monostate, unimeter::TForm1, quadmeter::TForm1> window;
    const auto run = [&](auto &form) {
        form.RecordTo(path);
        connectWindow(form);
        ASSERT_TRUE(WaitUntil([&] { return shownVolts(form) == voltsOf(100); }, WaitMs));
        // More readings after the failure: still the one message.
        board.Command("0=200");
        ASSERT_TRUE(WaitUntil([&] { return shownVolts(form) == voltsOf(200); }, WaitMs));
        board.Command("0=300");
        ASSERT_TRUE(WaitUntil([&] { return shownVolts(form) == voltsOf(300); }, WaitMs));
        EXPECT_EQ(form.Connected, 1);
    };
    if (c.quadmeter)
        run(window.emplace<quadmeter::TForm1>());
    else
        run(window.emplace<unimeter::TForm1>());

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto &box = boxes.boxes.front();
    EXPECT_EQ(box.caption, QStringLiteral("METER"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Stop);
    EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromLocal8Bit(std::strerror(c.reason))))
        << box.text.toStdString();
    platform::Application::SetTitle({});
}

INSTANTIATE_TEST_SUITE_P(
    RecordingFromTheWindows, UnwritableRecord,
    testing::Values(UnwritableCase{"UnimeterMissingFolder", false, "no/such/folder/run.csv",
                                   ENOENT},
                    UnwritableCase{"QuadmeterFullDevice", true, "/dev/full", ENOSPC},
                    UnwritableCase{"UnimeterFolderNotFile", false, ".", EISDIR}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
