/*
 * Runs the built meterlog program as a child process and judges it from outside, by its exit
 * status, what it writes to standard error and the picture it leaves on disk. The fixture writes
 * the known session as a CSV record into a temporary folder, and meterlog() runs the program with
 * given arguments and returns an Outcome. Pictures are then read back: a PNG through its pixels,
 * an SVG through its paths and text. A table of wrong requests goes through the same helper and
 * checks status and message.
 */
#include "tests/support/event_wait.h"
#include "tests/trend/known_session_checks.h"
#include "tests/trend/svg_paths.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace trendtest;

// meterlog --plot as a script runs it: no display at all, whatever the platform variable says.
struct Outcome {
    // Stays -1 when the wait runs out or the program crashes, so such a run matches none of the
    // statuses the tests expect (0, 2 and 5).
    int status = -1;
    QStringList errors;
};

// lang: the user's LANG for the run; empty leaves the environment's.
Outcome meterlog(const QStringList &args, const QString &lang = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!lang.isEmpty()) {
        // These three outrank LANG when the language of messages is chosen; one left over from the
        // environment would hide the language the test asks for.
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), lang);
    }
    // With both display variables gone and xcb asked for, Qt's xcb plugin cannot connect and would
    // abort the program. A run that still draws has therefore not used it, even when the tests run
    // on a desktop.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(METERLOG_PATH), args);
    Outcome run;
    // On a timeout the process is still running; leaving here destroys the QProcess, which kills
    // it.
    if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }))
        return run;
    // exitCode() only means something after a normal exit.
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    // The text ends in a newline, so a plain split would add an empty entry; without it the list's
    // size is the number of lines said.
    run.errors = QString::fromUtf8(process.readAllStandardError())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

class MeterlogPlot : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on a missing record.
        ASSERT_TRUE(dir_.isValid());
        record_ = dir_.filePath(QStringLiteral("run.csv"));
        ASSERT_TRUE(WriteSessionRecord(record_, core::RecordFormat::Csv));
    }
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;
    QString record_;
};

TEST_F(MeterlogPlot, DrawsTheRecordWithoutADisplay)
{
    const QString png = path("run.png");
    const Outcome run =
        meterlog({QStringLiteral("--plot"), record_, QStringLiteral("--output"), png});
    ASSERT_EQ(run.status, 0) << run.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(QLatin1Char('\n')).toStdString();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(1200, 600));
    // The process tells nothing of its layout, so the plot area has to be found in the pixels.
    const auto plot = FindPlot(image);
    ASSERT_TRUE(plot);
    ExpectKnownSession(image, *plot);
}

TEST_F(MeterlogPlot, SvgOfTheSizeAskedWithOnePathPerInput)
{
    const QString svg = path("run.svg");
    const Outcome run = meterlog({QStringLiteral("--plot"), record_, QStringLiteral("--output"),
                                  svg, QStringLiteral("--size"), QStringLiteral("800x400")});
    ASSERT_EQ(run.status, 0) << run.errors.join(QLatin1Char('\n')).toStdString();
    const auto paths = PathsByStroke(svg);
    // Exactly one: a curve that is missing counts 0 and one split over several paths counts more,
    // and both fail. A2 must hold to this despite its pause.
    for (int input = 0; input < 4; ++input)
        EXPECT_EQ(paths.value(trend::InputColour(input).name()), 1) << "A" << input;
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("viewBox=\"0 0 800 400\"")) << text.left(600).toStdString();
}

// Like everything else meterlog says, the axes are English, unless the user speaks Spanish.
TEST_F(MeterlogPlot, AxesAreEnglishUnlessTheUserSpeaksSpanish)
{
    // The brackets tie the word to the whole text of an SVG element. German stands for a language
    // without its own axis text and C for no language at all; both must give English.
    const struct {
        const char *lang;
        const char *axis;
        const char *notAxis;
    } cases[] = {{"en_GB.UTF-8", ">Volts<", ">Voltios<"},
                 {"es_AR.UTF-8", ">Voltios<", ">Volts<"},
                 {"de_DE.UTF-8", ">Volts<", ">Voltios<"},
                 {"C", ">Volts<", ">Voltios<"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        const QString svg = path("axes.svg");
        const Outcome run =
            meterlog({QStringLiteral("--plot"), record_, QStringLiteral("--output"), svg},
                     QString::fromLatin1(c.lang));
        ASSERT_EQ(run.status, 0) << run.errors.join(QLatin1Char('\n')).toStdString();
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains(c.axis));
        EXPECT_FALSE(text.contains(c.notAxis));
    }
}

struct Failure {
    const char *name;
    std::vector<const char *> args; // RECORD and DIR stand for the record and the folder
    int status;
    const char *said;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Failure's namespace;
// without it a failed row would be printed as raw bytes.
void PrintTo(const Failure &f, std::ostream *os)
{
    *os << f.name;
}

// Joins the record and folder of MeterlogPlot with a row of the table, so arguments can name real
// files.
class MeterlogPlotFailure : public MeterlogPlot, public testing::WithParamInterface<Failure>
{
};

TEST_P(MeterlogPlotFailure, EndsWithItsStatusAndOneLine)
{
    const Failure &f = GetParam();
    QStringList args;
    for (const char *a : f.args)
        args << QString::fromLatin1(a)
                    .replace(QLatin1String("RECORD"), record_)
                    .replace(QLatin1String("DIR"), dir_.path());
    const Outcome run = meterlog(args);
    EXPECT_EQ(run.status, f.status);
    // Fatal, because first() below must not be called on an empty list.
    ASSERT_GE(run.errors.size(), 1);
    EXPECT_TRUE(run.errors.first().startsWith(QStringLiteral("meterlog: ")));
    EXPECT_TRUE(run.errors.first().contains(QString::fromLatin1(f.said)))
        << run.errors.first().toStdString();
    // A record failure is one line; a wrong command line adds the hint to --help.
    EXPECT_EQ(run.errors.size(), f.status == 2 ? 2 : 1)
        << run.errors.join(QLatin1Char('\n')).toStdString();
}

// Status 5 goes with a well-formed request that the record or the folder cannot satisfy, status 2
// with a command line that is refused. The session starts at 10:00 and lasts ten minutes, so
// --from 11:00 leaves nothing. The names become part of the test names and must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MeterlogPlotFailure,
    testing::Values(
        Failure{
            "MissingRecord", {"--plot", "DIR/none.csv", "--output", "DIR/a.png"}, 5, "cannot read"},
        Failure{"NoReadingInRange",
                {"--plot", "RECORD", "--output", "DIR/a.png", "--from", "11:00"},
                5,
                "no reading in"},
        Failure{"NoReadingOfTheInputs",
                {"--plot", "RECORD", "--output", "DIR/a.svg", "--inputs", "3", "--to", "10:00"},
                5,
                "no reading of A3 in"},
        Failure{"PictureNotWritable",
                {"--plot", "RECORD", "--output", "DIR/missing/a.png"},
                5,
                "cannot write"},
        Failure{
            "NeitherPngNorSvg", {"--plot", "RECORD", "--output", "DIR/a.gif"}, 2, ".png or .svg"},
        Failure{
            "BadSize", {"--plot", "RECORD", "--output", "DIR/a.png", "--size", "9x9"}, 2, "--size"},
        Failure{
            "BadTime", {"--plot", "RECORD", "--output", "DIR/a.png", "--to", "25:00"}, 2, "--to"},
        Failure{"WithLoggingOptions",
                {"--plot", "RECORD", "--output", "DIR/a.png", "--count", "3"},
                2,
                "--count"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

} // namespace
