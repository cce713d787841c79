#include "core/reading.h"
#include "core/reading_summary.h"
#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr std::int64_t March2 = 1772409909042; // 2026-03-02T00:05:09.042Z

struct SummaryCase {
    const char *name;
    int offsetMinutes;
    int input;
    std::uint16_t reading;
    char separator;
    const char *text;
};

void PrintTo(const SummaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingSummaryText : public testing::TestWithParam<SummaryCase>
{
};

// Local time cut to the second (never rounded up into the next one), the input when there is
// one, two decimals rounded to nearest with the separator asked for.
TEST_P(ReadingSummaryText, ReadsAsAPersonWritesIt)
{
    const SummaryCase &c = GetParam();
    const core::RecordEntry entry{March2, c.offsetMinutes, c.input, c.reading,
                                  core::ReadingToVolts(c.reading >> 8, c.reading & 0xFF)};
    EXPECT_EQ(core::ReadingSummary(entry, c.separator), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, ReadingSummaryText,
    testing::Values(
        SummaryCase{"A2WithComma", 60, 2, 673, ',', "2026-03-02 01:05:09  A2  36,15 V"},
        SummaryCase{"A0ZeroWithPoint", 0, 0, 0, '.', "2026-03-02 00:05:09  A0  0.00 V"},
        SummaryCase{"OneCountRoundsUp", 0, 3, 1, ',', "2026-03-02 00:05:09  A3  0,05 V"},
        SummaryCase{"FullScaleDayBefore", -180, 1, 1023, ',', "2026-03-01 21:05:09  A1  54,95 V"},
        SummaryCase{"UnimeterHasNoInput", 0, core::NoInput, 512, ',',
                    "2026-03-02 00:05:09  27,50 V"}),
    [](const auto &info) { return std::string(info.param.name); });

// The separator is the caller's alone: a regional comma in the C library changes nothing.
TEST(ReadingSummary, IgnoresTheCLibraryLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    const core::RecordEntry entry{March2, 0, 1, 512, 27.5f};
    EXPECT_EQ(core::ReadingSummary(entry, '.'), "2026-03-02 00:05:09  A1  27.50 V");
}

} // namespace
