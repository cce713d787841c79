// The session's CSVs thinned for a spreadsheet: which lines of a file come out, read in pieces of
// every size.
#include "lab/csv_thinning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using lab::CsvThinning;
using namespace std::chrono_literals;

// The header is expected back unchanged as the first line. Only this layout starts with a bench
// column, so it goes with Columns::Lab and the shorter one with Columns::Bench.
const QByteArray LabHeader = "bench,time,input,reading,volts\n";
const QByteArray BenchHeader = "time,input,reading,volts\n";

// A lab.csv line of bench `bench` at 21:00:<seconds> of the bench's clock (UTC-3).
QByteArray labLine(const QByteArray &bench, const char *seconds, const char *input = "A0")
{
    // The bench goes in as it stands, so a name with a comma or a quote must come already quoted
    // for CSV. Reading and volts never vary, which leaves bench, input and time to decide what is
    // kept.
    return bench + ",2026-03-01T21:00:" + seconds + "-03:00," + input + ",512,27.5\n";
}

QByteArray benchLine(const char *seconds, const char *input = "A0")
{
    return QByteArray("2026-03-01T21:00:") + seconds + "-03:00," + input + ",512,27.5\n";
}

struct ThinningCase {
    const char *name;
    CsvThinning::Columns columns;
    std::chrono::seconds every;
    // Each line carries its own newline; one without it stands for a line still being written.
    QList<QByteArray> lines; // the file, line by line
    QList<int> kept;         // which of them come out (the header is line 0)
};

void PrintTo(const ThinningCase &c, std::ostream *os)
{
    *os << c.name;
}

class Thinning : public testing::TestWithParam<ThinningCase>
{
};

// The file fed whole, a byte at a time and in pieces of 7 bytes: the same lines come out.
TEST_P(Thinning, KeepsTheFirstReadingOfEachSpanOfEachInput)
{
    const ThinningCase &c = GetParam();
    QByteArray file;
    QByteArray expected;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        file += c.lines[i];
        if (c.kept.contains(int(i)))
            expected += c.lines[i];
    }
    // The first size is past the end of the file, so one Take gets it all; the others cut lines,
    // times and quoted names in the middle.
    for (const qsizetype piece : {file.size() + 1, qsizetype(1), qsizetype(7)}) {
        // A thinner carries cut lines and the spans already given from one Take to the next, so
        // each piece size needs a new one.
        CsvThinning thinning(c.columns, c.every);
        QByteArray out;
        for (qsizetype at = 0; at < file.size(); at += piece)
            out +=
                thinning.Take(QByteArrayView(file).sliced(at, std::min(piece, file.size() - at)));
        EXPECT_EQ(out, expected) << "pieces of " << piece;
    }
}

// A reading is dropped when its span is the one last kept for the same bench and input. In
// AnEarlierSpanComingLateIsKept, 05.000, 02.000 and 03.000 each open a span, and 05.500 comes out
// too, because the last span kept was second 3. Ten-second spans start at 00, 10 and 20, not at
// the first reading: 19.000 shares a span with 10.000 although it is 11 s after 08.000. Lines that
// are no reading use up no span, so b1 and b2 still give their first good line. An empty input
// counts as an input of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Thinning,
    testing::Values(
        ThinningCase{"OnePerSecondPerInput",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, labLine("b1", "00.000"), labLine("b1", "00.250"),
                      labLine("b1", "00.999"), labLine("b1", "01.000"), labLine("b1", "01.500"),
                      labLine("b1", "03.100")},
                     {0, 1, 4, 6}},
        ThinningCase{"BenchesAndInputsApart",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, labLine("b1", "00.100"), labLine("b2", "00.100"),
                      labLine("b1", "00.200", "A1"), labLine("b1", "00.300"),
                      labLine("b2", "00.400", "A1"), labLine("b2", "00.500")},
                     {0, 1, 2, 3, 5}},
        ThinningCase{"QuotedNamesWithCommasAndQuotes",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, labLine("\"a,b\"", "00.100"), labLine("\"a,\"\"c\"\"\"", "00.200"),
                      labLine("\"a,b\"", "00.300"), labLine("a", "00.400"),
                      labLine("\"a,\"\"c\"\"\"", "00.500")},
                     {0, 1, 2, 4}},
        ThinningCase{"TenSecondSpansCountFromTheMinute",
                     CsvThinning::Columns::Lab,
                     10s,
                     {LabHeader, labLine("b1", "08.000"), labLine("b1", "09.999"),
                      labLine("b1", "10.000"), labLine("b1", "19.000"), labLine("b1", "20.000")},
                     {0, 1, 3, 5}},
        // A logger sends what waited while it was away after the live readings.
        ThinningCase{"AnEarlierSpanComingLateIsKept",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, labLine("b1", "05.000"), labLine("b1", "02.000"),
                      labLine("b1", "02.500"), labLine("b1", "03.000"), labLine("b1", "05.500")},
                     {0, 1, 2, 4, 5}},
        ThinningCase{"NotReadingsAreLeftOut",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, "\n", "b1,yesterday,A0,1,2\n", "\"unclosed,2026,A0\n",
                      labLine("b1", "00.100"), "b2\n", QByteArray(5000, 'x') + "\n",
                      labLine("b2", "00.100")},
                     {0, 4, 7}},
        ThinningCase{"ALastLineStillBeingWrittenNeverComesOut",
                     CsvThinning::Columns::Lab,
                     1s,
                     {LabHeader, labLine("b1", "00.100"), labLine("b1", "01.100").chopped(1)},
                     {0, 1}},
        ThinningCase{"ABenchsOwnRecord",
                     CsvThinning::Columns::Bench,
                     1s,
                     {BenchHeader, benchLine("00.100"), benchLine("00.200"),
                      benchLine("00.300", "A3"), benchLine("00.900"), benchLine("01.000"),
                      benchLine("01.000", "")},
                     {0, 1, 3, 5, 6}}),
    [](const testing::TestParamInfo<ThinningCase> &info) { return std::string(info.param.name); });

// Spans are counted in UTC: the same moment written with two offsets is one span.
TEST(ThinningClock, SpansAreUtc)
{
    // In UTC the three times are 00:00:00.100, 00:00:00.600 and 00:00:01.000, so the second line
    // falls in the first one's span and is dropped. The lines kept come out with the offset they
    // were written with.
    CsvThinning thinning(CsvThinning::Columns::Bench, 1s);
    const QByteArray file = BenchHeader + "2026-03-01T21:00:00.100-03:00,A0,1,0.05\n" +
                            "2026-03-02T00:00:00.600Z,A0,2,0.1\n" +
                            "2026-03-02T01:00:01.000+01:00,A0,3,0.16\n";
    EXPECT_EQ(thinning.Take(file), BenchHeader + "2026-03-01T21:00:00.100-03:00,A0,1,0.05\n" +
                                       "2026-03-02T01:00:01.000+01:00,A0,3,0.16\n");
}

TEST(ThinningEvery, ReadsSecondsAndMinutesWithinAnHour)
{
    // A whole number and a unit, s or min, with both ends of the range allowed: 60min is 3600 s
    // and passes, 61min is 3660 s and does not. A sign, a fraction, a blank, a missing number or
    // unit, or a count too large for 32 bits gives no value.
    const std::vector<std::pair<const char *, std::optional<std::chrono::seconds>>> cases{
        {"1s", 1s},
        {"10s", 10s},
        {"1min", 60s},
        {"60min", 3600s},
        {"3600s", 3600s},
        {"0s", std::nullopt},
        {"61min", std::nullopt},
        {"3601s", std::nullopt},
        {"1", std::nullopt},
        {"s", std::nullopt},
        {"-1s", std::nullopt},
        {"1.5s", std::nullopt},
        {" 1s", std::nullopt},
        {"1h", std::nullopt},
        {"99999999999s", std::nullopt},
        {"", std::nullopt}};
    for (const auto &[text, every] : cases)
        EXPECT_EQ(lab::ParseEvery(QString::fromLatin1(text)), every) << text;
}

} // namespace
