/*
 * Checks the text a gauge gives for its value: an optional label, the volts to one decimal with a
 * chosen separator, and the unit. The table covers rounding, sign and values that are not finite;
 * a second test takes the largest double.
 */
#include "display/gauge_readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace display
{
namespace
{

TEST(ReadoutText, OneDecimalWithTheUsersSeparator)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 36.149 gives 36.1 and 12.36 gives 12.4, so the decimal is rounded, not cut. -0.04 rounds to
    // zero and must lose its minus sign.
    const struct {
        const char *name;
        const char *label;
        double volts;
        char separator;
        const char *text;
    } rows[] = {
        {"an input of quadmeter", "A2", 36.1, '.', "A2: 36.1 V"},
        {"unimeter says the volts only", "", 12.4, '.', "12.4 V"},
        {"a decimal comma", "A0", 35.986328125, ',', "A0: 36,0 V"},
        {"rounded down", "A3", 36.149, '.', "A3: 36.1 V"},
        {"rounded up", "", 12.36, '.', "12.4 V"},
        {"the largest reading", "", 54.9462890625, ',', "54,9 V"},
        {"zero", "A1", 0, '.', "A1: 0.0 V"},
        {"below zero", "", -1, '.', "-1.0 V"},
        {"a hair below zero has no sign", "", -0.04, '.', "0.0 V"},
        {"not a number", "A1", std::nan(""), '.', "A1: -- V"},
        {"infinity", "", inf, '.', "-- V"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        GaugeReadout readout;
        // An empty label must take its colon and space with it, leaving just "12.4 V".
        readout.label = QString::fromLatin1(row.label);
        readout.decimalSeparator = QLatin1Char(row.separator);
        EXPECT_EQ(ReadoutText(readout, row.volts).toStdString(), row.text);
    }
}

// The largest double has 309 digits before the point: still a number, not "--".
TEST(ReadoutText, HugeValuesAreWrittenOutInFull)
{
    const QString text = ReadoutText(GaugeReadout{}, std::numeric_limits<double>::max());
    EXPECT_TRUE(text.startsWith(QLatin1String("17976931348623157"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(".0 V"))) << text.toStdString();
    // The four extra characters are the point, one decimal, the space and the V.
    EXPECT_EQ(text.size(), 309 + 4);
}

} // namespace
} // namespace display
