#include "core/reading.h"
#include "meterlog/record_gaps.h"
#include "tests/meterlog/meterlog_process.h"
#include "tests/platform/process_cpu.h"
#include "tests/support/board_log.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/comma_locale.h"
#include "tests/support/event_wait.h"
#include "tests/support/other_user.h"
#include "tests/support/record_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <set>

namespace
{

using namespace std::chrono_literals;

float voltsOf(std::uint16_t reading)
{
    return core::ReadingToVolts(reading >> 8, reading & 0xFF);
}

class MeterlogRun : public testing::Test
{
  protected:
    void StartBoard(QStringList options)
    {
        options << "--reading"
                << "0=93"
                << "--reading"
                << "1=372"
                << "--reading"
                << "2=652"
                << "--reading"
                << "3=1000";
        board_ = std::make_unique<BoardsimProcess>(options);
        ASSERT_TRUE(board_->Started()) << board_->Errors().toStdString();
    }
    QString File(const char *name) const { return dir_.filePath(QLatin1String(name)); }

    const std::map<std::string, std::uint16_t> boardReadings_{
        {"A0", 93}, {"A1", 372}, {"A2", 652}, {"A3", 1000}};
    QTemporaryDir dir_;
    std::unique_ptr<BoardsimProcess> board_;
};

struct CountCase {
    const char *name;
    QStringList args;
    int count;
    std::vector<std::string> inputs; // in the order polled; "" for the single-channel poll
    bool commaLocale;
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

class MeterlogCount : public MeterlogRun, public testing::WithParamInterface<CountCase>
{
};

// --count readings, each on a whole line: the inputs in the order asked, each with its own
// reading and the volts as the meters show them, with a full stop even under a comma locale.
TEST_P(MeterlogCount, RecordsThatManyReadings)
{
    const CountCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (c.commaLocale) {
        ASSERT_FALSE(CommaLocale::Directory().empty()) << "no locale with a decimal comma";
        env.insert(QStringLiteral("LOCPATH"), QString::fromStdString(CommaLocale::Directory()));
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(CommaLocale::Name));
    }
    const QString out = File("out.txt");
    // A period no reply misses even on a loaded machine: a tick that overtook a reply would
    // make the exchange pair bytes of two replies, which the record would faithfully show.
    Meterlog run(QStringList{"--device", board_->Path(), "--count", QString::number(c.count),
                             "--period", "200", "--output", out} +
                     c.args,
                 env);
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    EXPECT_TRUE(run.ErrLines().isEmpty()) << run.ErrLines().join('\n').toStdString();
    EXPECT_TRUE(RecordFileIsWhole(out));

    const auto readings = RecordFileReadings(out);
    ASSERT_EQ(int(readings.size()), c.count);
    const bool csv = !c.args.contains("jsonl");
    EXPECT_EQ(RecordFileLines(out).size(), c.count + (csv ? 1 : 0)) << "header only in CSV";
    // Each input asked for, each reading its input's. (On a loaded machine a reply late past a
    // tick leaves its reading out, so the order may skip one.)
    std::set<std::string> seen;
    for (int i = 0; i < c.count; ++i) {
        const auto &r = readings[std::size_t(i)];
        seen.insert(r.input);
        EXPECT_NE(std::find(c.inputs.begin(), c.inputs.end(), r.input), c.inputs.end()) << i;
        // The single-channel poll never names an input: the board answers with its last one.
        const std::uint16_t expected = r.input.empty() ? 93 : boardReadings_.at(r.input);
        EXPECT_EQ(r.reading, expected) << r.input;
        EXPECT_EQ(r.volts, double(voltsOf(expected)));
    }
    EXPECT_EQ(seen.size(), c.inputs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogCount,
    testing::Values(
        CountCase{"AllFourInputs", {}, 8, {"A0", "A1", "A2", "A3"}, false},
        CountCase{"AllFourInputsCommaLocale", {}, 8, {"A0", "A1", "A2", "A3"}, true},
        CountCase{"ChosenInputsInTheirOrderJsonl",
                  {"--inputs", "2,0", "--format", "jsonl"},
                  5,
                  {"A2", "A0"},
                  false},
        CountCase{"SingleChannel", {"--single"}, 4, {""}, false},
        // The input picked once at connect: the board answers for it, the record
        // names it.
        CountCase{"SingleChannelPickedInput", {"--single", "--input", "2"}, 4, {"A2"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --seconds ends the run by itself, after whole lines, even when it ends before the first
// request would go out; a run that recorded nothing says so and ends with its own status.
TEST_F(MeterlogRun, TimeLimitEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    struct Case {
        QStringList args;
        std::size_t fewestReadings;
        int status;
        QStringList err;
    };
    const Case cases[] = {
        {{"--single", "--seconds", "0.6"}, 1, 0, {}},
        {{"--single", "--period", "3600000", "--seconds", "0.3"},
         0,
         6,
         {"meterlog: no reading recorded: the run ended before the first request to the board on " +
          board_->Path()}}};
    for (const Case &c : cases) {
        const QString out = File("out.csv");
        QFile::remove(out);
        QElapsedTimer clock;
        clock.start();
        Meterlog run(QStringList{"--device", board_->Path(), "--output", out} + c.args);
        ASSERT_EQ(run.Wait(), c.status) << c.args.join(' ').toStdString();
        EXPECT_GE(clock.elapsed(), std::llround(c.args.last().toDouble() * 1000));
        EXPECT_EQ(run.ErrLines(), c.err);
        EXPECT_TRUE(RecordFileIsWhole(out));
        EXPECT_GE(RecordFileReadings(out).size(), c.fewestReadings);
    }
}

// A board that never answers (a wrong port, a board without its firmware): the run ends with
// its own status and one last line that names the port, whatever ended it.
TEST_F(MeterlogRun, RunWithoutAReadingEndsWithItsStatus)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    board_->Pause();
    struct Case {
        const char *name;
        QStringList args;
        bool signal;
    };
    const Case cases[] = {{"TimeUp", {"--seconds", "0.5"}, false},
                          {"Interrupted", {"--single"}, true}};
    for (const Case &c : cases) {
        const QString out = File("out.csv");
        QFile::remove(out);
        Meterlog run(QStringList{"--device", board_->Path(), "--output", out} + c.args);
        if (c.signal) {
            // Once the board was asked: the run has started on it.
            ASSERT_TRUE(WaitUntil([&] { return !run.ErrLines().isEmpty(); }, WaitMs)) << c.name;
            run.Signal(SIGINT);
        }
        EXPECT_EQ(run.Wait(), 6) << c.name;
        const QStringList err = run.ErrLines();
        ASSERT_FALSE(err.isEmpty()) << c.name;
        const QString last = err.back();
        EXPECT_TRUE(last.startsWith("meterlog: no reading recorded: nothing on " + board_->Path() +
                                    " answered "))
            << last.toStdString();
        EXPECT_TRUE(last.endsWith(" request(s); is the board on that port, with its firmware "
                                  "running?"))
            << last.toStdString();
        for (const QString &line : err.mid(0, err.size() - 1))
            EXPECT_EQ(line, "meterlog: the board on " + board_->Path() +
                                " has not answered 10 requests in a row; still asking");
        EXPECT_TRUE(RecordFileReadings(out).empty());
    }
    board_->Resume();
}

class MeterlogSignal : public MeterlogRun, public testing::WithParamInterface<int>
{
};

// A signal that comes while an exchange is under way (the board takes 15 ms over each reply)
// ends the run with status 0 and a file whose every line is whole.
TEST_P(MeterlogSignal, EndsCleanlyWithWholeLines)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--delay", "15"}));
    const QString out = File("out.csv");
    Meterlog run({"--device", board_->Path(), "--output", out});
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() >= 3; }, WaitMs));
    run.Signal(GetParam());
    ASSERT_EQ(run.Wait(), 0);
    EXPECT_TRUE(RecordFileIsWhole(out));
    // A loaded machine may hold the slow board back long enough to be reported; nothing else.
    for (const QString &line : run.ErrLines())
        EXPECT_TRUE(line.startsWith("meterlog: the board") ||
                    line.startsWith("meterlog: readings left out"))
            << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Meterlog, MeterlogSignal, testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// The board goes away (cable pulled): one message, its own exit status, the record whole.
TEST_F(MeterlogRun, DeviceLossEndsWithItsStatusAndOneMessage)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    const QString out = File("out.csv");
    Meterlog run({"--device", board_->Path(), "--output", out});
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() >= 2; }, WaitMs));
    board_->Kill();
    ASSERT_EQ(run.Wait(), 4);
    QStringList err = run.ErrLines();
    // A loaded machine may hold the board back long enough to be reported before; the loss is
    // the one last line.
    ASSERT_FALSE(err.isEmpty());
    const QString lost = err.takeLast();
    for (const QString &line : err)
        EXPECT_TRUE(line.startsWith("meterlog: readings left out") ||
                    line.startsWith("meterlog: the board on " + board_->Path() + " has not"))
            << line.toStdString();
    // In meterlog's own words, naming the device, then the system's reason.
    EXPECT_TRUE(lost.startsWith("meterlog: the board on " + board_->Path() + " went away: "))
        << lost.toStdString();
    // Never the window's Spanish box text inside the English line.
    EXPECT_FALSE(lost.contains("PUERTO") || lost.contains("DESAPARECIDO")) << lost.toStdString();
    EXPECT_TRUE(RecordFileIsWhole(out));
}

// A port that cannot be opened: one line naming the port and device, why, and what to do; its
// own exit status, no record written.
TEST_F(MeterlogRun, PortThatCannotBeOpened)
{
    const QString missing = File("no-such-device");
    struct Case {
        const char *name;
        QStringList args;
        QString start; // the line starts so; the ports present now follow on some
    };
    const Case cases[] = {
        {"MissingDevice",
         {"--device", missing},
         "meterlog: cannot open " + missing +
             ": the device does not exist; is the board plugged in? serial ports present now: "},
        {"ListWithoutTheEntry",
         {"--ports", missing, "--port", "2"},
         "meterlog: cannot open COM2: the port list \"" + missing +
             "\" has no entry 2; pick a port of the list, or add the board's device to it"},
        {"MissingEntryOfTheList",
         {"--ports", "/dev/null:" + missing, "--port", "2"},
         "meterlog: cannot open COM2 (" + missing +
             "): the device does not exist; is the board plugged in? serial ports present now: "},
        {"NotASerialPort",
         {"--device", "/dev/null"},
         "meterlog: cannot open /dev/null: it is not a serial port; pick the board's port "
         "(serial ports present now: "},
    };
    for (const Case &c : cases) {
        Meterlog run(c.args + QStringList{"--output", File("out.csv")});
        EXPECT_EQ(run.Wait(), 3) << c.name;
        const QStringList err = run.ErrLines();
        ASSERT_EQ(err.size(), 1) << c.name << ": " << err.join('\n').toStdString();
        EXPECT_TRUE(err[0].startsWith(c.start)) << c.name << ": " << err[0].toStdString();
        EXPECT_TRUE(RecordFileReadings(File("out.csv")).empty());
    }
}

// The port is the other meter's while it logs: the second one is told that it is in use and by
// whom (not that a lock file could not be made), and the first logs on undisturbed.
TEST_F(MeterlogRun, PortInUseNamesTheProgramThatHasIt)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    const QString out = File("first.csv");
    Meterlog first({"--device", board_->Path(), "--output", out});
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() >= 2; }, WaitMs));

    Meterlog second({"--device", board_->Path(), "--count", "1"});
    EXPECT_EQ(second.Wait(), 3);
    EXPECT_EQ(second.ErrLines(),
              QStringList{QStringLiteral("meterlog: cannot open %1: it is in use by another "
                                         "program: meterlog (PID %2); close that program, or "
                                         "disconnect it from the board, and try again")
                              .arg(board_->Path())
                              .arg(first.ProcessId())});
    EXPECT_TRUE(second.Out().isEmpty());

    const std::size_t before = RecordFileReadings(out).size();
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() > before + 2; }, WaitMs));
    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait(), 0);
}

struct PermissionCase {
    const char *name;
    const char *group;
    bool groupMayOpen;
    QString remedy;
};

void PrintTo(const PermissionCase &c, std::ostream *os)
{
    *os << c.name;
}

class MeterlogPermission : public MeterlogRun, public testing::WithParamInterface<PermissionCase>
{
};

// A user refused the port reads what to do: join its group where that group may open it, and
// never root's group; else who must change the device's permissions. Root may open anything,
// so the run is made as nobody (CI runs the tests as root).
TEST_P(MeterlogPermission, SaysWhatToDo)
{
    const PermissionCase &c = GetParam();
    if (!other_user::Available())
        GTEST_SKIP() << "runs meterlog as another user, which takes root";
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    ASSERT_TRUE(other_user::GiveDeviceToGroup(board_->Path(), c.group, c.groupMayOpen));
    const QString program = other_user::RunnableCopy(QStringLiteral(METERLOG_PATH), dir_.path());
    ASSERT_FALSE(program.isEmpty());
    Meterlog run(
        QStringLiteral("setpriv"),
        other_user::SetprivArguments(program, {"--device", board_->Path(), "--count", "1"}));
    EXPECT_EQ(run.Wait(), 3);
    EXPECT_EQ(run.ErrLines().join('\n').toStdString(),
              ("meterlog: cannot open " + board_->Path() + ": permission denied; " + c.remedy)
                  .toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogPermission,
    testing::Values(
        PermissionCase{"GroupToJoin", "dialout", true,
                       "the device belongs to group dialout: join it with 'sudo usermod -aG "
                       "dialout $USER', then log out and in again"},
        PermissionCase{"OnlyRootMayOpen", "root", false,
                       "the device's permissions (crw-------, owner root, group root) leave no "
                       "group to join: whoever administers this computer must change them, for "
                       "instance with a udev rule"},
        PermissionCase{"RootGroupMayOpen", "root", true,
                       "the device's permissions (crw-rw----, owner root, group root) leave no "
                       "group to join: whoever administers this computer must change them, for "
                       "instance with a udev rule"}),
    [](const auto &info) { return std::string(info.param.name); });

// A board that stops answering is said once, however long it stays silent, and once more when
// it answers again; the run goes on meanwhile.
TEST_F(MeterlogRun, SilentBoardIsReportedOnceAndAgainWhenItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    const QString out = File("out.csv");
    Meterlog run({"--device", board_->Path(), "--output", out});
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() >= 2; }, WaitMs));
    board_->Pause();
    ASSERT_TRUE(WaitUntil([&] { return !run.ErrLines().isEmpty(); }, WaitMs));
    // Twice as many requests again without an answer: still the one message.
    RunEventLoopFor(1s);
    board_->Resume();
    const std::size_t before = RecordFileReadings(out).size();
    ASSERT_TRUE(WaitUntil([&] { return run.ErrLines().size() >= 2; }, WaitMs));
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() > before + 4; }, WaitMs));
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0);
    // The replies the board owes pile up meanwhile and come all at once: the readings made of
    // them are left out, which may be said too.
    QStringList err = run.ErrLines();
    err.removeAll("meterlog: readings left out: the board on " + board_->Path() +
                  " answers later than the period (a longer --period helps)");
    // A loaded machine may hold the board back again later; the first two tell this silence.
    ASSERT_GE(err.size(), 2) << err.join('\n').toStdString();
    EXPECT_EQ(err[0], "meterlog: the board on " + board_->Path() +
                          " has not answered 10 requests in a row; still asking");
    EXPECT_EQ(err[1], "meterlog: the board on " + board_->Path() + " answers again");
    for (const QString &line : err.mid(2))
        EXPECT_TRUE(line == err[0] || line == err[1]) << line.toStdString();
}

// A board slower than the period (replies 30 ms late, a reading's exchange longer than the
// 50 ms period): a request never overtakes an unanswered one, so the board is asked as often
// as it answers and every reading in the record is the board's own, none left out.
TEST_F(MeterlogRun, SlowBoardIsAskedAsOftenAsItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--delay", "30"}));
    const QString out = File("out.csv");
    Meterlog run(QStringList{"--device", board_->Path(), "--output", out, "--count", "12"});
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    EXPECT_TRUE(run.ErrLines().isEmpty()) << run.ErrLines().join('\n').toStdString();
    const auto readings = RecordFileReadings(out);
    ASSERT_EQ(readings.size(), 12u);
    for (const auto &r : readings)
        EXPECT_EQ(r.reading, boardReadings_.at(r.input)) << r.time << " " << r.input;
    // In turn, each reading the next input's: none was left out. (A machine so loaded that the
    // board is not scheduled for a tenth of a second makes meterlog give up a reply; allow one.)
    int inTurn = 0;
    for (std::size_t i = 1; i < readings.size(); ++i)
        inTurn += readings[i].input[1] == '0' + (readings[i - 1].input[1] - '0' + 1) % 4;
    EXPECT_GE(inTurn, int(readings.size()) - 2);
}

// --summary of what meterlog recorded: per input the count and the volts; a cut-off last line
// is left out and said.
TEST_F(MeterlogRun, SummaryOfARecordedFile)
{
    ASSERT_NO_FATAL_FAILURE(StartBoard({}));
    const QString out = File("night.csv");
    Meterlog record(
        {"--device", board_->Path(), "--count", "12", "--period", "200", "--output", out});
    ASSERT_EQ(record.Wait(), 0);
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("2026-03-01T21:00:00.250-03:00,A0,51"); // the writer was cut off here
    }
    Meterlog summary({"--summary", out});
    ASSERT_EQ(summary.Wait(), 0);
    const QStringList rows = summary.Out().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 6) << summary.Out().toStdString();
    EXPECT_TRUE(rows[5].startsWith("gaps: none (no reading for over 1.000 s; one every 0."))
        << rows[5].toStdString();
    EXPECT_TRUE(rows[0].startsWith("input    readings  first"));
    for (int i = 0; i < 4; ++i) {
        const QStringList cells = rows[i + 1].simplified().split(' ');
        ASSERT_EQ(cells.size(), 7) << rows[i + 1].toStdString();
        const std::string input{'A', char('0' + i)};
        const QString volts = QString::number(double(voltsOf(boardReadings_.at(input))), 'f', 3);
        EXPECT_EQ(cells[0].toStdString(), input);
        EXPECT_EQ(cells[1], "3");
        EXPECT_EQ(cells[4], volts) << "min";
        EXPECT_EQ(cells[5], volts) << "max";
    }
    const QStringList err = summary.ErrLines();
    ASSERT_EQ(err.size(), 1);
    EXPECT_TRUE(err[0].contains("1 line(s)")) << err[0].toStdString();

    Meterlog missing({"--summary", File("none.csv")});
    EXPECT_EQ(missing.Wait(), 5);
    EXPECT_EQ(missing.ErrLines().size(), 1);
}

// A file that holds no reading is no record to sum up: said, with its own status.
TEST_F(MeterlogRun, SummaryOfAFileWithoutReadings)
{
    struct Case {
        const char *name;
        QByteArray content;
        QString says;
    };
    const Case cases[] = {
        {"Empty", "", "holds no reading"},
        {"HeaderOnly", "time,input,reading,volts\n", "holds no reading"},
        {"CutOffFirstLine", "time,input,reading,volts\n2026-03-01T21:00:00.250-03:00,A0,51",
         "holds no reading (1 line(s) are not whole readings)"},
    };
    for (const Case &c : cases) {
        const QString path = File("empty.csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        Meterlog summary({"--summary", path});
        EXPECT_EQ(summary.Wait(), 6) << c.name;
        EXPECT_TRUE(summary.Out().isEmpty()) << c.name;
        EXPECT_EQ(summary.ErrLines(), QStringList{"meterlog: " + path + " " + c.says}) << c.name;
    }
}

// Readings are appended only to a record of their own format: CSV after JSON lines (or the
// other way) would leave a file neither reader takes whole, and a file of something else is no
// record. Refused before the port is touched, with the record's status; the file is unchanged.
TEST_F(MeterlogRun, AppendsOnlyToARecordOfItsOwnFormat)
{
    struct Case {
        const char *name;
        QByteArray content;
        QStringList format;
        QString reason;
    };
    const QByteArray csv =
        "time,input,reading,volts\n2026-03-01T21:00:00.250-03:00,A0,51,2.7392578125\n";
    const QByteArray json = "{\"time\":\"2026-03-01T21:00:00.250-03:00\",\"input\":\"A0\","
                            "\"reading\":51,\"volts\":2.7392578125}\n";
    const Case cases[] = {
        {"JsonAfterCsv",
         csv,
         {"--format", "jsonl"},
         "it holds CSV, not JSON lines; append to a record of the same format, or choose a new "
         "file"},
        {"CsvAfterJson",
         json,
         {},
         "it holds JSON lines, not CSV; append to a record of the same format, or choose a new "
         "file"},
        {"NotARecord",
         "my notes\n",
         {},
         "it is not a record of readings (its first line is neither CSV nor a JSON line); choose "
         "another file"},
    };
    for (const Case &c : cases) {
        const QString path = File("kept.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        Meterlog run(QStringList{"--device", File("no-board"), "--output", path} + c.format);
        EXPECT_EQ(run.Wait(), 5) << c.name;
        EXPECT_EQ(run.ErrLines(),
                  QStringList{"meterlog: cannot write to " + path + ": " + c.reason})
            << c.name;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content) << c.name;
        file.close();
    }
}

struct WireCase {
    const char *name;
    QStringList args;
    std::vector<unsigned> channels; // named in turn; empty for the single-channel poll
    const char *period;             // "0": as fast as the board answers
    int count;
    int pickedFirst = -1; // the single-channel poll's input, picked once before all
};

void PrintTo(const WireCase &c, std::ostream *os)
{
    *os << c.name;
}

class MeterlogWire : public MeterlogRun, public testing::WithParamInterface<WireCase>
{
};

// What meterlog sends is the meters' own exchange, as the board's log shows it: nothing but the
// channel bytes asked for, 0xFE and 0xFF, in the exchange's order; 0xFE at least the board's
// 5 ms after its channel byte.
TEST_P(MeterlogWire, SpeaksTheMetersExchange)
{
    const WireCase &c = GetParam();
    const QString log = File("board.log");
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--pace", "--log", log}));
    // The period leaves every reply time to come, so that the order on the line is the
    // exchange's own and not the reordering a tick that overtakes a reply causes; at period 0
    // each request waits for the reading before it anyway.
    Meterlog run(QStringList{"--device", board_->Path(), "--count", QString::number(c.count),
                             "--period", c.period, "--output", File("out.csv")} +
                 c.args);
    ASSERT_EQ(run.Wait(), 0);
    ASSERT_EQ(board_->Terminate(), 0);
    // Every reading whole and the input's own, however fast they came.
    const auto readings = RecordFileReadings(File("out.csv"));
    EXPECT_EQ(int(readings.size()), c.count);
    for (const auto &r : readings)
        EXPECT_EQ(r.reading, boardReadings_.at(r.input.empty() ? "A0" : r.input)) << r.input;
    std::vector<LoggedByte> bytes = ReadBoardLog(log);
    ASSERT_GE(bytes.size(), std::size_t(c.count) * 2);
    if (c.pickedFirst >= 0) {
        EXPECT_EQ(int(bytes.front().byte), c.pickedFirst) << "the input picked at connect";
        bytes.erase(bytes.begin());
    }

    std::vector<unsigned> named;
    std::vector<double> pauses;
    unsigned before = 0xFF; // what the board saw last
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned b = bytes[i].byte;
        if (b == 0xFE) {
            // A request follows its channel byte, or (single channel) a finished exchange or
            // a request that went unanswered before the next tick.
            if (!c.channels.empty()) {
                ASSERT_LE(before, 3u) << "0xFE without its channel byte at " << i;
                pauses.push_back(bytes[i].seconds - bytes[i - 1].seconds);
            }
        } else if (b == 0xFF) {
            // Sent on a low byte's arrival, never inside a tick (a reply late past a tick can
            // make it follow another 0xFF).
            ASSERT_GE(before, 0xFEu) << "0xFF right after a channel byte, at " << i;
        } else {
            ASSERT_FALSE(c.channels.empty()) << "channel byte in the single-channel poll";
            ASSERT_NE(std::find(c.channels.begin(), c.channels.end(), b), c.channels.end())
                << "byte " << b << " at " << i;
            if (named.empty() || named.back() != b)
                named.push_back(b);
        }
        before = b;
    }
    if (c.channels.empty())
        return;
    // The inputs in the order asked; a tick before the reply names the same input again. (A
    // reply late past two ticks on a loaded machine can complete two inputs between ticks.)
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.front(), c.channels.front());
    int inTurn = 0;
    for (std::size_t i = 1; i < named.size(); ++i) {
        const auto at = std::find(c.channels.begin(), c.channels.end(), named[i - 1]);
        const auto next = at + 1 == c.channels.end() ? c.channels.front() : *(at + 1);
        inTurn += named[i] == next;
    }
    EXPECT_GE(inTurn * 10, int(named.size() - 1) * 8);
    // The board stamps a byte when it gets round to reading it: on a loaded machine it may read
    // the two together, late. A request sent without the pause never shows the pause at all;
    // one sent after it shows it whenever the board was awake.
    const auto paused =
        std::count_if(pauses.begin(), pauses.end(), [](double p) { return p >= 0.0049; });
    EXPECT_GE(paused * 4, long(pauses.size())) << "requests that came 5 ms after their channel";
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogWire,
    testing::Values(
        WireCase{"FourInputs", {}, {0, 1, 2, 3}, "200", 16},
        WireCase{"ChosenInputs", {"--inputs", "3,1"}, {3, 1}, "200", 16},
        WireCase{"SingleChannel", {"--single"}, {}, "200", 16},
        WireCase{"FourInputsAsFast", {}, {0, 1, 2, 3}, "0", 80},
        WireCase{"ChosenInputsAsFast", {"--inputs", "2,0"}, {2, 0}, "0", 80},
        WireCase{"SingleChannelAsFast", {"--single"}, {}, "0", 200},
        WireCase{"SingleChannelPickedInput", {"--single", "--input", "3"}, {}, "200", 16, 3},
        WireCase{"SingleChannelPickedInputAsFast", {"--single", "--input", "3"}, {}, "0", 200, 3}),
    [](const auto &info) { return std::string(info.param.name); });

struct LostReplyCase {
    const char *name;
    QStringList args;
};

void PrintTo(const LostReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class MeterlogLostReply : public MeterlogRun, public testing::WithParamInterface<LostReplyCase>
{
};

// At period 0 a reply the line lost is asked for again after the wait, and logging goes on with
// every reading the board's own: the lost byte is not counted against the next request, and no
// byte is taken for the reply to the wrong one.
TEST_P(MeterlogLostReply, AsksAgainAndGoesOn)
{
    const LostReplyCase &c = GetParam();
    const QString log = File("board.log");
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--pace", "--drop", "9", "--log", log}));
    const QString out = File("out.csv");
    Meterlog run(
        QStringList{"--device", board_->Path(), "--period", "0", "--count", "40", "--output", out} +
        c.args);
    ASSERT_EQ(run.Wait(), 0) << run.ErrLines().join('\n').toStdString();
    for (const QString &line : run.ErrLines())
        EXPECT_TRUE(line.startsWith("meterlog: the board") ||
                    line.startsWith("meterlog: readings left out"))
            << line.toStdString();
    const auto readings = RecordFileReadings(out);
    ASSERT_EQ(readings.size(), 40u);
    for (const auto &r : readings)
        EXPECT_EQ(r.reading, boardReadings_.at(r.input.empty() ? "A0" : r.input)) << r.input;
    // Asked again: a request that follows a request with no 0xFF between, its low byte lost.
    ASSERT_EQ(board_->Terminate(), 0);
    const std::vector<LoggedByte> bytes = ReadBoardLog(log);
    int askedAgain = 0;
    bool requested = false; // a request went out since the last 0xFF
    for (const LoggedByte &b : bytes) {
        if (b.byte == 0xFE) {
            askedAgain += requested;
            requested = true;
        } else if (b.byte == 0xFF) {
            requested = false;
        }
    }
    // Every ninth reply byte is dropped: some of them are low bytes.
    EXPECT_GE(askedAgain, 2);
}

INSTANTIATE_TEST_SUITE_P(Meterlog, MeterlogLostReply,
                         testing::Values(LostReplyCase{"SingleChannel", {"--single"}},
                                         LostReplyCase{"FourInputs", {}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ReconnectCase {
    const char *name;
    QStringList args;
    bool killed; // gone at once, its link left behind; else ended, link removed
    // The link lives in a by-id-like folder that goes with it and comes back before it, as
    // udev removes /dev/serial/by-id with the last USB serial device and makes it for the next.
    bool folderGoes = false;
};

void PrintTo(const ReconnectCase &c, std::ostream *os)
{
    *os << c.name;
}

class MeterlogReconnect : public MeterlogRun, public testing::WithParamInterface<ReconnectCase>
{
};

// The board that comes back reads 700 to 703 (the first one's A3 reads 1000).
bool fromSecondBoard(int reading)
{
    return reading >= 700 && reading <= 703;
}

// With --reconnect a board that goes away (pulled, reset) is said once; meterlog waits for its
// device path to come back without spending the processor, opens it again and goes on into
// the same record, whose summary then shows the gap.
TEST_P(MeterlogReconnect, WaitsForTheSamePathAndAppends)
{
    const ReconnectCase &c = GetParam();
    const QString folder = File("serial");
    const QString link =
        c.folderGoes ? folder + "/by-id/usb-Arduino__www.arduino.cc__0043_7523230313535-if00"
                     : File("ttyACM0");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_NO_FATAL_FAILURE(StartBoard({"--link", link}));
    const QString out = File("out.csv");
    Meterlog run(QStringList{"--device", link, "--reconnect", "--output", out} + c.args);
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(out).size() >= 3; }, WaitMs));

    if (c.killed)
        board_->Kill();
    else
        ASSERT_EQ(board_->Terminate(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !run.ErrLines().isEmpty(); }, WaitMs));
    if (c.folderGoes) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
    const std::size_t before = RecordFileReadings(out).size();
    // Waiting costs nothing: no polling of the missing device.
    const auto cpuBefore = ProcessCpuTime(run.ProcessId());
    QElapsedTimer away;
    away.start();
    RunEventLoopFor(1s);
    const auto cpu = ProcessCpuTime(run.ProcessId()) - cpuBefore;
    const qint64 awayMs = away.elapsed();
    EXPECT_LT(cpu.count(), awayMs * 1000 / 10) << "busy while the board is away";
    ASSERT_TRUE(run.Running());
    EXPECT_EQ(RecordFileReadings(out).size(), before);

    // The board comes back at the same path, reading other values.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    BoardsimProcess back({"--link", link, "--reading", "0=700", "--reading", "1=701", "--reading",
                          "2=702", "--reading", "3=703"});
    ASSERT_TRUE(back.Started()) << back.Errors().toStdString();
    const auto fromBack = [&] {
        const auto readings = RecordFileReadings(out);
        return std::count_if(readings.begin(), readings.end(),
                             [](const auto &r) { return fromSecondBoard(r.reading); });
    };
    ASSERT_TRUE(WaitUntil([&] { return fromBack() >= 4; }, WaitMs));
    run.Signal(SIGINT);
    ASSERT_EQ(run.Wait(), 0);

    const QStringList err = run.ErrLines();
    ASSERT_EQ(err.size(), 2) << err.join('\n').toStdString();
    EXPECT_TRUE(err[0].startsWith("meterlog: the board on " + link + " went away: "))
        << err[0].toStdString();
    EXPECT_TRUE(err[0].endsWith("; waiting for " + link + " to come back")) << err[0].toStdString();
    EXPECT_EQ(err[1].toStdString(),
              ("meterlog: the board on " + link + " is back; logging again").toStdString());

    // One record: one header, the first board's readings, then the second's, never mixed.
    EXPECT_TRUE(RecordFileIsWhole(out));
    EXPECT_EQ(RecordFileLines(out).count("time,input,reading,volts"), 1);
    const auto readings = RecordFileReadings(out);
    std::size_t firstBack = 0;
    while (firstBack < readings.size() && !fromSecondBoard(readings[firstBack].reading))
        ++firstBack;
    ASSERT_GE(firstBack, 3u);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const auto &r = readings[i];
        const std::string input = r.input.empty() ? "A0" : r.input;
        const int expected = i < firstBack ? boardReadings_.at(input) : 700 + (input[1] - '0');
        EXPECT_EQ(r.reading, expected) << i;
    }

    // The summary lists the time away as the one gap, from the last reading before it.
    Meterlog summary({"--summary", out});
    ASSERT_EQ(summary.Wait(), 0);
    const auto lastBefore = meterlog::RecordTimeMilliseconds(readings[firstBack - 1].time);
    const auto firstAfter = meterlog::RecordTimeMilliseconds(readings[firstBack].time);
    ASSERT_TRUE(lastBefore && firstAfter);
    EXPECT_GE(*firstAfter - *lastBefore, awayMs);
    const QString gapRow =
        QString::fromStdString(readings[firstBack - 1].time) + "  " +
        QString::fromStdString(meterlog::DurationText(*firstAfter - *lastBefore));
    const QString text = summary.Out();
    EXPECT_TRUE(text.contains("\ngaps: 1 (")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n" + gapRow + "\n")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Meterlog, MeterlogReconnect,
    testing::Values(ReconnectCase{"FourInputsBoardKilled", {}, true},
                    ReconnectCase{
                        "SingleChannelAsFastBoardEnded", {"--single", "--period", "0"}, false},
                    ReconnectCase{"FourInputsFolderGoneAndBack", {}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
