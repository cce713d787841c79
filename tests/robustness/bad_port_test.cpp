/*
 * Checks how both window programs treat odd values of METER_PORTS. A table pairs a name with a
 * function that makes the value inside the test's own temporary folder, and the first suite runs
 * each program against each entry, clicking twice and counting the recorded boxes. The second
 * suite does the reverse: it reaches a simulated board through an oddly named link and expects its
 * reading. In both, the variable is set before the window opens.
 */
#include "tests/robustness/window_fixture.h"
#include "tests/support/event_wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{

using namespace std::chrono_literals;

// What METER_PORTS names as COM1, made in a fresh folder.
struct BadEntry {
    const char *name;
    // Called by the test, not when the table is built, because the folder exists only then.
    std::function<QByteArray(const QByteArray &folder)> make;
};

const BadEntry BadEntries[] = {
    {"MissingPath", [](const QByteArray &) { return QByteArray("/nonexistent/ttyACM9"); }},
    {"Directory", [](const QByteArray &folder) { return folder; }},
    {"DevNull", [](const QByteArray &) { return QByteArray("/dev/null"); }},
    {"RegularFile",
     [](const QByteArray &folder) {
         QFile file(QFile::decodeName(folder + "/file"));
         // The file closes when the lambda returns, so its bytes are on disk before the window
         // tries the path.
         if (file.open(QIODevice::WriteOnly))
             file.write("\xFE\xFF");
         return folder + "/file";
     }},
    {"Fifo",
     [](const QByteArray &folder) {
         ::mkfifo(folder + "/fifo", 0600);
         return folder + "/fifo";
     }},
    {"EmptyEntry", [](const QByteArray &) { return QByteArray(":/dev/null"); }},
    {"LongPath", [](const QByteArray &) { return "/" + QByteArray(3999, 'd'); }},
    {"NotValidText", [](const QByteArray &folder) { return folder + "/placa-\xE9\xFF"; }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadEntry.
void PrintTo(const BadEntry &entry, std::ostream *os)
{
    *os << entry.name;
}

class BadPort : public testing::TestWithParam<std::tuple<Program, BadEntry>>
{
};

// Each bad entry gives the open-failure box once per click and nothing else: no other box, no
// CPU spent afterwards, the window as disconnected as before and ready for another try.
TEST_P(BadPort, GivesTheOpenFailureBoxOnceAndNothingElse)
{
    const auto &[program, entry] = GetParam();
    // Declared first and so destroyed last: the folder outlives the window.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EnvScope ports("METER_PORTS", entry.make(QFile::encodeName(dir.path())));
    BoxRecorder recorder;
    const auto window = MeterWindow::Open(program);
    ASSERT_TRUE(window);

    for (std::size_t click = 1; click <= 2; ++click) {
        window->Click();
        // Fatal on mismatch, since back() below needs a box to exist.
        ASSERT_EQ(recorder.boxes.size(), click);
        EXPECT_EQ(recorder.boxes.back().text, window->OpenFailureText());
        EXPECT_EQ(recorder.boxes.back().caption, window->OpenFailureCaption());
        EXPECT_TRUE(window->Disconnected());
        const double cpu = CpuPercentOver(300ms);
        EXPECT_LT(cpu, 10.0) << "busy after a failed open";
        // Counted again after the measured interval, to catch a box that came late.
        EXPECT_EQ(recorder.boxes.size(), click);
    }
}

INSTANTIATE_TEST_SUITE_P(Meters, BadPort,
                         testing::Combine(testing::Values(Program::Unimeter, Program::Quadmeter),
                                          testing::ValuesIn(BadEntries)),
                         [](const auto &info) {
                             // Names must be unique and hold only letters, digits and underscores,
                             // as in Unimeter_Fifo; two programs and eight entries give 16.
                             return std::string(std::get<0>(info.param) == Program::Unimeter
                                                    ? "Unimeter_"
                                                    : "Quadmeter_") +
                                    std::get<1>(info.param).name;
                         });

using PortName = WindowRobustness;

// A link whose name is not valid text still leads to its board.
TEST_P(PortName, NotValidTextStillReachesTheBoard)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--fixed", "--reading", "0=405"}));
    // Kept as bytes throughout, since a round trip through QString could alter the name.
    const QByteArray link = QFile::encodeName(dir.path()) + "/placa-\xE9\xFF";
    ASSERT_EQ(::symlink(board_->Path().toLocal8Bit().constData(), link.constData()), 0);
    const EnvScope ports("METER_PORTS", link);
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    window_->Click();
    EXPECT_TRUE(WaitShows(405));
    EXPECT_TRUE(recorder_.boxes.empty());
}

FOR_BOTH_PROGRAMS(PortName);

} // namespace
