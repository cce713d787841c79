#include "meterlog/record_gaps.h"
#include "meterlog/summary.h"
#include "trend/record_loading.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A night's record as it may really look: a header, readings of two inputs in turn, a line of
// another tool, a blank line, and at the end half a line from a writer that was cut off.
TEST(RecordSummary, CountsTimesAndVoltsPerInput)
{
    meterlog::RecordSummary summary;
    for (
        const char *line : {
            "time,input,reading,volts\n",
            "2026-03-01T21:00:00.000-03:00,A2,100,5.37109375\n",
            "2026-03-01T21:00:00.050-03:00,A0,0,0\n",
            "2026-03-01T21:00:00.100-03:00,A2,300,16.11328125\n",
            "not a reading\n",
            "\n",
            "2026-03-01T21:00:00.150-03:00,A0,1023,54.9462890625\n",
            R"({"time":"2026-03-01T21:00:00.200-03:00","input":"A2","reading":200,"volts":10.7421875})"
            "\n",
            "2026-03-01T21:00:00.250-03:00,A0,512,27.5",
        })
        summary.Add(line);

    ASSERT_EQ(summary.Inputs().size(), 2u);
    const meterlog::InputSummary &a0 = summary.Inputs()[0];
    EXPECT_EQ(a0.input, "A0");
    EXPECT_EQ(a0.readings, 2);
    EXPECT_EQ(a0.first, "2026-03-01T21:00:00.050-03:00");
    EXPECT_EQ(a0.last, "2026-03-01T21:00:00.150-03:00");
    EXPECT_EQ(a0.minVolts, 0.0);
    EXPECT_EQ(a0.maxVolts, 54.9462890625);
    const meterlog::InputSummary &a2 = summary.Inputs()[1];
    EXPECT_EQ(a2.readings, 3);
    EXPECT_EQ(a2.last, "2026-03-01T21:00:00.200-03:00");
    EXPECT_EQ(a2.sumVolts / 3, (5.37109375 + 16.11328125 + 10.7421875) / 3);
    EXPECT_EQ(summary.Unreadable(), 2) << "the stranger and the cut-off line";

    EXPECT_EQ(meterlog::FormatSummary(summary),
              "input    readings  first                          last                           "
              "min V     max V     mean V\n"
              "A0              2  2026-03-01T21:00:00.050-03:00  2026-03-01T21:00:00.150-03:00  "
              "0.000     54.946    27.473\n"
              "A2              3  2026-03-01T21:00:00.000-03:00  2026-03-01T21:00:00.200-03:00  "
              "5.371     16.113    10.742\n");
}

// unimeter's lines name no input; they get a row of their own, shown as "-".
TEST(RecordSummary, SingleChannelRecord)
{
    meterlog::RecordSummary summary;
    summary.Add("2026-03-01T21:00:00.000+01:00,,512,27.5\n");
    summary.Add(
        R"({"time":"2026-03-01T21:00:00.100+01:00","input":null,"reading":1,"volts":0.0537109375})"
        "\n");
    ASSERT_EQ(summary.Inputs().size(), 1u);
    EXPECT_EQ(summary.Inputs()[0].readings, 2);
    EXPECT_EQ(summary.Inputs()[0].minVolts, 0.0537109375);
    EXPECT_NE(meterlog::FormatSummary(summary).find("\n-       "), std::string::npos);
}

// A record written by another program, with times as it writes them (a 'Z', no fraction or one
// digit of it, a blank for the 'T') and some that are no moment: the summary and the trend's
// loader (the plots and the window) count the same readings and leave out the same lines, and
// the gaps are found between every reading.
TEST(RecordSummary, ReadsTheRecordsTimesAsThePlotsDo)
{
    const char *lines[] = {
        "2026-03-01T21:00:00.000-03:00,A0,100,5.37109375\n",
        "2026-03-02T00:00:01Z,A0,101,5.42480469\n",
        "2026-03-01 21:00:02.0-03:00,A0,102,5.47851562\n",
        "2026-03-02T00:00:03.00Z,A0,103,5.53222656\n",
        "2026-03-02T00:01:03Z,A0,104,5.58593750\n", // a minute without readings before it
        "yesterday,A0,105,5.63964844\n",
        "2026-03-01T21:01:04.000,A0,106,5.69335938\n",
        "2026-03-01T21:01:05.0001-03:00,A0,107,5.74707031\n",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    meterlog::RecordSummary summary;
    meterlog::RecordGaps gaps;
    std::vector<std::string> times;
    for (const char *line : lines) {
        file.write(line);
        if (const auto reading = summary.Add(line))
            times.push_back(reading->time);
    }
    file.close();
    for (const std::string &t : times)
        gaps.Learn(t);
    for (const std::string &t : times)
        gaps.Find(t);

    const trend::RecordLoad load = trend::LoadRecord(path, {});
    ASSERT_TRUE(load.record) << load.error.toStdString();
    ASSERT_EQ(summary.Inputs().size(), 1u);
    EXPECT_EQ(summary.Inputs()[0].readings, 5);
    EXPECT_EQ(std::size_t(summary.Inputs()[0].readings), load.record->store.Size());
    EXPECT_EQ(summary.Unreadable(), 3);
    EXPECT_EQ(std::size_t(summary.Unreadable()), load.record->unreadable);
    EXPECT_EQ(summary.Inputs()[0].last, "2026-03-02T00:01:03Z");
    ASSERT_EQ(gaps.Gaps().size(), 1u);
    EXPECT_EQ(gaps.Gaps()[0].start, "2026-03-02T00:00:03.00Z");
    EXPECT_EQ(gaps.Gaps()[0].milliseconds, 60'000);
}

} // namespace
