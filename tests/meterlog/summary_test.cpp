#include "meterlog/summary.h"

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
              "min V            max V            mean V\n"
              "A0              2  2026-03-01T21:00:00.050-03:00  2026-03-01T21:00:00.150-03:00  "
              "0                54.9462890625    27.4731\n"
              "A2              3  2026-03-01T21:00:00.000-03:00  2026-03-01T21:00:00.200-03:00  "
              "5.37109375       16.11328125      10.7422\n");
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

} // namespace
