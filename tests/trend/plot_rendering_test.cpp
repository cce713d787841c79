/*
 * Tests the drawing code inside the test process, without starting meterlog. Most tests write a
 * record to a temporary folder, have RenderPlot turn it into a picture and read that file back, by
 * pixels for PNG and by text for SVG. The time labels and the line width are checked one level
 * lower, on a ChartPainter, because neither can be measured well in a finished picture of the
 * known session. A table covers requests that must fail with a one-line reason, and the last tests
 * cover the command line functions that need no application object.
 */
#include "tests/support/env_scope.h"
#include "tests/trend/known_session_checks.h"
#include "tests/trend/svg_paths.h"

#include "trend/decimation.h"
#include "trend/plot_application.h"
#include "trend/plot_rendering.h"
#include "trend/trend_curves.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{

using namespace trendtest;

class PlotRendering : public testing::Test
{
  protected:
    // Each test gets its own folder and record, so a test may change csv_ without touching the
    // others.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        csv_ = dir_.filePath(QStringLiteral("run.csv"));
        ASSERT_TRUE(WriteSessionRecord(csv_, core::RecordFormat::Csv));
    }
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // An empty selection plots the whole record with all its inputs. The size is set on every
    // request, so the pixel checks do not hang on a default of PlotRequest.
    trend::PlotOutcome plot(const QString &record, const QString &output,
                            trend::RecordSelection selection = {}, QSize size = {1200, 600})
    {
        trend::PlotRequest request;
        request.record = record;
        request.output = output;
        request.size = size;
        request.selection = std::move(selection);
        return trend::RenderPlot(request);
    }

    QTemporaryDir dir_;
    QString csv_;
};

TEST_F(PlotRendering, PngShowsTheStepTheRampAndTheGapWhereTheyAre)
{
    const QString png = path("run.png");
    const auto outcome = plot(csv_, png);
    ASSERT_TRUE(outcome.drawn) << outcome.error.toStdString();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(1200, 600));
    const auto plotArea = FindPlot(image);
    ASSERT_TRUE(plotArea);
    const trend::PlotArea a = *plotArea;
    // Guards the checks that follow: ten minutes over more than 1000 columns is under 0.6 s a
    // column, so the 5 s kept clear at each end of A2's pause is more than 8 columns.
    EXPECT_GT(a.width, 1000);
    EXPECT_GT(a.height, 400);
    ExpectKnownSession(image, a);
}

TEST_F(PlotRendering, SizeInputsAndRangeAsAsked)
{
    const QString png = path("small.png");
    trend::RecordSelection only;
    only.inputs = {1};
    ASSERT_TRUE(plot(csv_, png, only, {640, 360}).drawn);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(640, 360));
    const auto a = FindPlot(image);
    ASSERT_TRUE(a);
    // The last column is a->left + a->width - 1, so the whole plot is searched. Finding A1 first
    // shows that the search works before the other colours are expected to be absent.
    EXPECT_TRUE(ColourInColumns(image, *a, a->left, a->left + a->width - 1, trend::InputColour(1)));
    for (const int other : {0, 2, 3})
        EXPECT_FALSE(
            ColourInColumns(image, *a, a->left, a->left + a->width - 1, trend::InputColour(other)))
            << "A" << other << " was not asked for";

    // From 10:02 to 10:04 local time: A0 is at 2 V all along (its step comes later).
    trend::RecordSelection range;
    // One bound is a bare clock time without a date, the other a full time with its offset. Both
    // must land in the same session, 2 and 4 minutes after its start.
    range.from = core::ParseWrittenTime("10:02");
    range.to = core::ParseWrittenTime("2026-03-01T10:04:00-03:00");
    ASSERT_TRUE(range.from && range.to);
    // Overwrites the small picture above, this time at the default 1200x600.
    ASSERT_TRUE(plot(csv_, png, range).drawn);
    const QImage ranged(png);
    const auto r = FindPlot(ranged);
    ASSERT_TRUE(r);
    // The axis must span the range asked for. Had it kept all ten minutes, the point near the
    // right edge would lie well past the step at 5 minutes and miss the 2 V line.
    const trend::TimeRange shown{SessionStart + 2 * Minute, SessionStart + 4 * Minute};
    const double y2 = trend::YOfVolts(*r, {0, 12}, trend::VoltsOfRaw(RawFor(2.0)));
    // The outer two moments stay a second inside the range, about 8 columns at a width of 1000, to
    // keep clear of the plot's edges.
    for (const std::int64_t t : {2 * Minute + 1000, 3 * Minute, 4 * Minute - 1000})
        EXPECT_TRUE(CurveAt(ranged, r->left + trend::ColumnOf(shown, r->width, SessionStart + t),
                            y2, trend::InputColour(0)))
            << "A0 at " << t << " ms";
}

TEST_F(PlotRendering, SvgHasOnePathPerInputFromJsonLines)
{
    const QString jsonl = path("run.jsonl");
    ASSERT_TRUE(WriteSessionRecord(jsonl, core::RecordFormat::Jsonl));
    const QString svg = path("run.svg");
    const auto outcome = plot(jsonl, svg);
    ASSERT_TRUE(outcome.drawn) << outcome.error.toStdString();
    // A pause breaks A2's line but must not start a second path element, so its count is 1 like
    // the others.
    const auto paths = PathsByStroke(svg);
    for (int input = 0; input < 4; ++input)
        EXPECT_EQ(paths.value(trend::InputColour(input).name()), 1)
            << "A" << input << " (A2's pause included)";
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("width=\"")) << "a sized picture";
    EXPECT_TRUE(text.contains("<title>run</title>"));
}

struct Failure {
    const char *name;
    const char *record; // contents; nullptr: no such file
    const char *output;
    // A time as the user would write it; nullptr leaves the range open at its start.
    const char *from;
    const char *expected; // in the one line
};

// Makes GoogleTest name the row in its messages instead of dumping the struct's bytes.
void PrintTo(const Failure &f, std::ostream *os)
{
    *os << f.name;
}

// Does not build on PlotRendering, since each row brings its own record, or none.
class PlotFailure : public testing::TestWithParam<Failure>
{
};

TEST_P(PlotFailure, SaysWhyInOneLine)
{
    const Failure &f = GetParam();
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("rec.csv"));
    // The block matters: the QFile closes at its end, which flushes the contents before RenderPlot
    // reads them.
    if (f.record) {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.record);
    }
    trend::PlotRequest request;
    request.record = record;
    request.output = dir.filePath(QString::fromLatin1(f.output));
    if (f.from)
        request.selection.from = core::ParseWrittenTime(f.from);
    const auto outcome = trend::RenderPlot(request);
    EXPECT_FALSE(outcome.drawn);
    EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(f.expected)))
        << outcome.error.toStdString();
    EXPECT_FALSE(outcome.error.contains(QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(request.output)) << "no picture left behind";
}

// Each row but the first writes a record, and the rows with a reading have just one, at 10:00.
// NoReadings holds a header and a line that is no record, and neither may pass for a reading.
// UnwritableOutput names a folder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Table, PlotFailure,
    testing::Values(Failure{"NoSuchRecord", nullptr, "out.png", nullptr, "cannot read"},
                    Failure{"NoReadings", "time,input,reading,volts\nnot,a,record\n", "out.png",
                            nullptr, "holds no readings"},
                    Failure{"NoneInRange", "2026-03-01T10:00:00.000-03:00,A0,10,0.537109375\n",
                            "out.svg", "11:00", "no reading in"},
                    Failure{"UnwritableOutput", "2026-03-01T10:00:00.000-03:00,A0,10,0.537109375\n",
                            "missing/out.png", nullptr, "cannot write"},
                    Failure{"NeitherPngNorSvg", "2026-03-01T10:00:00.000-03:00,A0,10,0.537109375\n",
                            "out.jpg", nullptr, ".png or .svg"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

// Madrid's clocks go from 02:00 to 03:00 at 2026-03-29T01:00Z and from 03:00 back to 02:00 at
// 2026-10-25T01:00Z.
constexpr std::int64_t Hour = 60 * Minute;
// Both changes are in milliseconds since 1970 UTC, so a distance from them is time elapsed, not a
// difference between clock readings.
constexpr std::int64_t SpringForward = 1'774'746'000'000;
constexpr std::int64_t FallBack = 1'792'890'000'000;

// A record made in Madrid across a change of summer time, plotted there: the axis reads the
// clock's time at each moment. Each case: the change, Madrid's offsets before and after, the
// record's stretch around the change, and moments with the label the axis gives them.
TEST_F(PlotRendering, TimeAxisReadsTheLocalClockAcrossSummerTime)
{
    const EnvScope madrid("TZ", "Europe/Madrid");
    // The C library keeps the zone it read earlier, and localtime_r need not look at TZ again;
    // this makes it take up Madrid's rules.
    tzset();
    const struct {
        const char *name;
        std::int64_t change;
        int before, after;
        std::int64_t from, to; // from the change
        std::vector<std::pair<std::int64_t, const char *>> labels;
    } cases[] = {
        // 00:00 to 05:00 on the day clocks go forward: the first reading at "00:00", 00:30Z
        // (a step at 01:30) under "01:30", 01:00Z under "03:00".
        {"Spring",
         SpringForward,
         60,
         120,
         -2 * Hour,
         2 * Hour,
         {{-2 * Hour, "00:00"}, {-Hour + 30 * Minute, "01:30"}, {0, "03:00"}, {2 * Hour, "05:00"}}},
        // 00:00 to 05:00 on the day clocks go back: 02:00 and 02:30 come twice.
        {"Autumn",
         FallBack,
         120,
         60,
         -3 * Hour,
         3 * Hour,
         {{-3 * Hour, "00:00"},
          {-Hour, "02:00"},
          {-30 * Minute, "02:30"},
          {0, "02:00"},
          {30 * Minute, "02:30"},
          {Hour, "03:00"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = path("madrid.csv");
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A reading a minute with both ends included: 241 in spring, 361 in autumn.
        for (std::int64_t t = c.change + c.from; t <= c.change + c.to; t += Minute) {
            // The step comes half an hour before the change, which is 01:30 on the clock in spring
            // and the first 02:30 in autumn.
            core::RecordEntry e = Entry(t, 0, RawFor(t < c.change - 30 * Minute ? 2.0 : 8.0));
            // The reading at the change itself already has the new offset: in spring 01:00Z plus
            // 120 minutes is 03:00, where the old 60 would give 02:00, an hour that day does not
            // have.
            e.utcOffsetMinutes = t < c.change ? c.before : c.after;
            file.write(core::RecordLine(e, core::RecordFormat::Csv).c_str());
        }
        // Flushes the lines, so that LoadRecord sees the whole record.
        file.close();
        const trend::RecordLoad load = trend::LoadRecord(csv, {});
        ASSERT_TRUE(load.record) << load.error.toStdString();
        const QSize size(1200, 600);
        const trend::ChartContent content = trend::PlotContent(*load.record, QStringLiteral("m"));
        const trend::ChartPainter painter = trend::PlotPainter(size);
        const trend::PlotArea a = painter.Plot(size, content);
        // The labels are taken from the painter, since their text could not be read back from a
        // picture's pixels.
        const auto labels = painter.TimeLabels(size, content);
        for (const auto &[since, clock] : c.labels) {
            // Labels sit on pixel centres: a moment at x 412.3 has its label at 412.5. The search
            // goes by position because in autumn the texts 02:00 and 02:30 each belong to two
            // moments.
            const double x = std::floor(trend::XOfTime(a, content.time, c.change + since)) + 0.5;
            const auto label =
                std::find_if(labels.begin(), labels.end(),
                             [&](const trend::TimeLabel &l) { return std::abs(l.x - x) < 0.01; });
            // Fatal, as the next line dereferences the label.
            ASSERT_NE(label, labels.end()) << "a label at " << clock;
            EXPECT_EQ(label->text.toStdString(), clock);
        }
        // Only spring is held to this; in autumn labels starting with 02: are expected, twice
        // over.
        for (const trend::TimeLabel &l : labels)
            EXPECT_FALSE(c.change == SpringForward && l.text.startsWith(QStringLiteral("02:")))
                << "the hour that never was";
    }
}

// Saved pictures draw wide lines with their width whatever their slope: a row across a ramp at
// 45 degrees, rising or falling, crosses the width times the square root of two of line.
TEST(PlotLines, WideLinesKeepTheirWidthAtEverySlope)
{
    constexpr double Width = 4.0;
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising" : "falling");
        trend::SessionStore store(1);
        // 1001 readings 100 ms apart run through the raw values 0 to 1000, or back down, one step
        // at a time.
        for (int i = 0; i <= 1000; ++i)
            store.Append(0, SessionStart + i * 100, Offset, std::uint16_t(rising ? i : 1000 - i));
        trend::ChartContent content;
        // The content only points to the store, which must live until Paint is done.
        content.store = &store;
        content.curves.push_back({QStringLiteral("A0"), trend::InputColour(0), true});
        // The top of the axis is the ramp's highest reading, so the ramp uses the plot's full
        // height.
        content.volts = {0.0, trend::VoltsOfRaw(1000)};
        const QSize size(800, 600);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(14);
        trend::ChartPainter painter(font);
        painter.SetLineWidth(Width);
        // The area is needed before the time range can be chosen, so it is asked for while
        // content.time is unset. The test relies on Paint arriving at the same area once the range
        // is there.
        const trend::PlotArea a = painter.Plot(size, content);
        // A reading a pixel up and a pixel across: the ramp's 1000 readings over the height.
        const double pixelsPerReading = double(a.height) / 1000.0;
        // Stretches the time axis to match the height. In a plot 700 wide and 500 high a reading
        // rises 0.5 px, so the width takes 1400 readings, or 140 s; the ramp's 100 s then cover
        // 500 px across and 500 px up.
        content.time = {SessionStart,
                        SessionStart + std::int64_t(100.0 * a.width / pixelsPerReading)};
        QImage image(size, QImage::Format_RGB32);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            painter.Paint(p, size, content);
        }
        // Rows well inside the plot, away from the ends of the ramp, where less of the line would
        // be crossed.
        for (const double at : {0.25, 0.5, 0.75}) {
            const int row = a.top + int(at * a.height);
            int drawn = 0;
            for (int x = a.left; x < a.left + a.width; ++x)
                drawn += Drawn(image.pixelColor(x, row), trend::InputColour(0));
            // 4 px across at 45 degrees is 5.7 px along a row; the readings' steps add a pixel.
            EXPECT_GE(drawn, int(Width * std::sqrt(2.0))) << "row " << row;
            // int(5.66) is 5, so 5 to 8 pixels pass. A line that measured its 4 px along the row
            // instead of across its slope would fall short of the lower bound.
            EXPECT_LE(drawn, int(Width * std::sqrt(2.0)) + 3) << "row " << row;
        }
    }
}

TEST_F(PlotRendering, SaysHowManyLinesItLeftOut)
{
    // Appends to the good record, so the count in the note can only be 1 if none of the session's
    // own lines is left out.
    QFile file(csv_);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("2026-03-01T10:10:00.100-03:00,A0,1\n"); // cut off
    // Without closing, the added line could still sit in the buffer while the record is read.
    file.close();
    const auto outcome = plot(csv_, path("out.png"));
    EXPECT_TRUE(outcome.drawn);
    EXPECT_TRUE(outcome.note.startsWith(QStringLiteral("1 line(s)"))) << outcome.note.toStdString();
}

} // namespace

namespace
{

TEST(PlotCommandLine, PictureSizes)
{
    EXPECT_EQ(trend::ParsePictureSize(QStringLiteral("1200x600")), QSize(1200, 600));
    EXPECT_EQ(trend::ParsePictureSize(QStringLiteral("800X300")), QSize(800, 300));
    // Missing sides, sides too small or too large, a sign and an empty text are all refused. 12a0
    // must not pass as the 12 it starts with.
    for (const char *bad : {"1200", "x600", "99x600", "1200x10001", "12a0x600", "-5x600", ""})
        EXPECT_FALSE(trend::ParsePictureSize(QString::fromLatin1(bad))) << bad;
}

TEST(PlotCommandLine, PlotIsSeenBeforeTheApplicationExists)
{
    // args is a copy held by the lambda, and argv points into its strings for the length of the
    // call. No null pointer ends the array, so PlotRequested has to go by the count.
    const auto asks = [](std::vector<std::string> args) {
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        return trend::PlotRequested(int(argv.size()), argv.data());
    };
    EXPECT_TRUE(asks({"meterlog", "--plot", "run.csv", "--output", "run.png"}));
    // The option counts in any position and with its value joined by an equals sign.
    EXPECT_TRUE(asks({"meterlog", "--output=run.svg", "--plot=run.csv"}));
    EXPECT_FALSE(asks({"meterlog", "--device", "/dev/ttyACM0"}));
    // A longer option that merely begins with --plot is another option, and after a bare --
    // nothing is an option any more.
    EXPECT_FALSE(asks({"meterlog", "--plotting"}));
    EXPECT_FALSE(asks({"meterlog", "--", "--plot"}));
}

} // namespace
