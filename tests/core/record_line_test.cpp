/*
 * Pins the text of a record line in both formats and the way back from text to values. A table of
 * entries is compared to the character under two locales, then a loop writes and parses back each
 * 16-bit reading. The remaining tests feed the parsers lines and times they must accept or refuse.
 * Most expected moments are computed from March2, so changing that constant means changing the
 * literal texts with it.
 */
#include "core/reading.h"
#include "core/record_line.h"
#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace
{

constexpr std::int64_t March2 = 1772409909042;  // 2026-03-02T00:05:09.042Z
// One millisecond before the year ends, so an offset of +02:00 must carry the printed date into
// the next day, month and year.
constexpr std::int64_t YearEnd = 1798761599999; // 2026-12-31T23:59:59.999Z

struct LineCase {
    const char *name;
    std::int64_t utcMilliseconds;
    // Added to the UTC time to get the local time in the text: -570 turns 00:05 on 2 March into
    // 14:35 on 1 March, written with -09:30.
    int offsetMinutes;
    // core::NoInput is expected as an empty CSV field and as null in JSON.
    int input;
    std::uint16_t reading;
    // Both expected texts leave out the line feed, which the test appends before comparing.
    const char *csv;
    const char *json;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

const LineCase LineCases[] = {
    {"UnimeterHalfScale", March2, 60, core::NoInput, 512, "2026-03-02T01:05:09.042+01:00,,512,27.5",
     R"({"time":"2026-03-02T01:05:09.042+01:00","input":null,"reading":512,"volts":27.5})"},
    {"A0ZeroAtUtc", March2, 0, 0, 0, "2026-03-02T00:05:09.042+00:00,A0,0,0",
     R"({"time":"2026-03-02T00:05:09.042+00:00","input":"A0","reading":0,"volts":0})"},
    {"A1OneCount", March2, 330, 1, 1, "2026-03-02T05:35:09.042+05:30,A1,1,0.0537109375",
     R"({"time":"2026-03-02T05:35:09.042+05:30","input":"A1","reading":1,"volts":0.0537109375})"},
    {"A2TenBitFullScaleWestOfUtcDayBefore", March2, -180, 2, 1023,
     "2026-03-01T21:05:09.042-03:00,A2,1023,54.9462890625",
     R"({"time":"2026-03-01T21:05:09.042-03:00","input":"A2","reading":1023,"volts":54.9462890625})"},
    {"A3SixteenBitFullScaleNextYear", YearEnd, 120, 3, 65535,
     "2027-01-01T01:59:59.999+02:00,A3,65535,3519.9462890625",
     R"({"time":"2027-01-01T01:59:59.999+02:00","input":"A3","reading":65535,"volts":3519.9462890625})"},
    {"NegativeHalfHourOffset", March2, -570, 1, 1024, "2026-03-01T14:35:09.042-09:30,A1,1024,55",
     R"({"time":"2026-03-01T14:35:09.042-09:30","input":"A1","reading":1024,"volts":55})"},
};

enum class Locale { Classic, Comma };

// Each of the six rows runs once per locale, which makes twelve tests.
class RecordLineFormat : public testing::TestWithParam<std::tuple<LineCase, Locale>>
{
};

// The line is fixed to the character, and a regional decimal comma changes none of it.
TEST_P(RecordLineFormat, WritesTheExactLine)
{
    const auto &[c, locale] = GetParam();
    // Declared outside the if so that the comma locale lasts until both lines are written; an
    // object local to that block would be gone before the first RecordLine call.
    std::optional<CommaLocale> comma;
    if (locale == Locale::Comma) {
        comma.emplace();
        // Stops here because without a decimal comma in force the row would pass and prove nothing
        // about the locale.
        ASSERT_TRUE(comma->Active()) << "no locale with a decimal comma could be made";
    }
    // The reading is split into its two bytes for the conversion: 1023 becomes 3 and 255, and 1023
    // * 55 / 1024 gives 54.9462890625.
    const core::RecordEntry entry{c.utcMilliseconds, c.offsetMinutes, c.input, c.reading,
                                  core::ReadingToVolts(c.reading >> 8, c.reading & 0xFF)};
    EXPECT_EQ(core::RecordLine(entry, core::RecordFormat::Csv), std::string(c.csv) + "\n");
    EXPECT_EQ(core::RecordLine(entry, core::RecordFormat::Jsonl), std::string(c.json) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Record, RecordLineFormat,
                         testing::Combine(testing::ValuesIn(LineCases),
                                          testing::Values(Locale::Classic, Locale::Comma)),
                         [](const auto &info) {
                             // Test names must be unique within the suite, so the suffix tells a
                             // row's two runs apart.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Locale::Comma ? "_CommaLocale"
                                                                              : "");
                         });

// Every reading's volts are written in full: read back as a float they give the meter's value
// bit for bit, read as a double (as a spreadsheet does) exactly reading * 55 / 1024. And every
// line reads back as what was written, in both formats.
TEST(RecordLine, EveryReadingWrittenExactlyAndReadBack)
{
    // The counter is wider than a reading: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (std::uint32_t r = 0; r <= 0xFFFF; ++r) {
        const float volts = core::ReadingToVolts(std::uint8_t(r >> 8), std::uint8_t(r & 0xFF));
        const std::string text = core::RecordVoltsText(volts);
        // No reading gives negative volts, so text that cannot be parsed leaves -1 behind and
        // fails the comparisons below.
        float asFloat = -1;
        double asDouble = -1;
        std::from_chars(text.data(), text.data() + text.size(), asFloat);
        std::from_chars(text.data(), text.data() + text.size(), asDouble);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(asFloat), std::bit_cast<std::uint32_t>(volts))
            << r << " " << text;
        // Equality is exact here: reading * 55 is at most 3604425, which fits a float's 24
        // significant bits, and dividing by 1024 changes only the exponent.
        ASSERT_EQ(asDouble, double(r) * 55.0 / 1024.0) << r << " " << text;
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;

        // The input cycles through -1 to 3, so r = 7 gives input 1, and the time moves on one
        // millisecond per reading, which takes the fraction through all its values.
        const core::RecordEntry entry{March2 + r, -180, int(r % 5) - 1, std::uint16_t(r), volts};
        std::string inputName;
        if (entry.input >= 0)
            inputName = {'A', char('0' + entry.input)};
        for (const auto format : {core::RecordFormat::Csv, core::RecordFormat::Jsonl}) {
            // The line is parsed with its line feed still on.
            const auto back = core::ParseRecordLine(core::RecordLine(entry, format));
            ASSERT_TRUE(back) << core::RecordLine(entry, format);
            EXPECT_EQ(back->time, core::RecordTimeText(entry.utcMilliseconds, -180));
            EXPECT_EQ(back->input, inputName);
            EXPECT_EQ(back->reading, r);
            ASSERT_EQ(back->volts, asDouble);
        }
    }
}

// What a reader of a record must pass over rather than count: the header, blank lines, the
// half line a cut-off writer leaves, and lines that are not ours.
TEST(RecordLine, ReadsNothingFromLinesThatAreNotWholeRecords)
{
    // Most rows break a single rule. A decimal comma in the volts makes five fields instead of
    // four, and 65536 is one past a 16-bit reading although 3520 V would match it.
    const char *notRecords[] = {
        "time,input,reading,volts",
        "",
        "\r",
        "2026-03-01T21:05:09.042-03:00,A2,10",
        "2026-03-01T21:05:09.042-03:00,A2,1023,54.94,",
        "2026-03-01T21:05:09.042-03:00,A4,1023,54.9462890625",
        "2026-03-01T21:05:09.042-03:00,A2,65536,3520",
        "2026-03-01T21:05:09.042-03:00,A2,1023,54,9462890625",
        ",A2,1023,54.9462890625",
        R"({"time":"2026-03-01T21:05:09.042-03:00","input":"A2","reading":1023,"vol)",
        R"({"time":"2026-03-01T21:05:09.042-03:00","input":"A2","reading":1023,"volts":54.9})"
        R"(,"x":1})",
        R"({"time":"a\"b","input":"A2","reading":1,"volts":0.0537109375})",
        R"({"time":"2026-03-01T21:05:09Z","input":"","reading":1,"volts":0.0537109375})",
        // Lines whose time is no moment: no reader can place them.
        "yesterday,A0,1,0.0537109375",
        "2026-03-01T21:05:09.042,A0,1,0.0537109375",
        R"({"time":"21:05:09-03:00","input":"A0","reading":1,"volts":0.0537109375})",
    };
    for (const char *line : notRecords)
        EXPECT_FALSE(core::ParseRecordLine(line)) << line;
    const auto json = core::ParseRecordLine(
        R"( { "time" : "2026-03-01T21:05:09Z", "input" : "A0", "reading" : 1, "volts" : 0.0537109375 } )");
    ASSERT_TRUE(json);
    // March2 is 00:05:09.042Z, so three hours and 42 ms less is 21:05:09Z on the day before.
    EXPECT_EQ(json->moment, (core::RecordMoment{March2 - 3 * 3600'000 - 42, 0}));
    EXPECT_TRUE(core::ParseRecordLine("2026-03-01 21:05:09.5-03:00,A0,1,0.0537109375\r\n"));
}

struct TimeCase {
    const char *name;
    const char *text;
    // Holds UTC milliseconds and the offset named in the text, so 01:35 at +01:30 and 21:05 at
    // -03:00 the evening before share the first number and differ in the second. Empty means the
    // text must be refused.
    std::optional<core::RecordMoment> moment;
};

void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecordTimes : public testing::TestWithParam<TimeCase>
{
};

// The one rule by which the summary, the gaps, the trend and the plots read a record's times:
// the record's own form, and the shorter forms other programs write.
TEST_P(RecordTimes, ReadBackAsTheMomentTheyStandFor)
{
    EXPECT_EQ(core::ParseRecordTime(GetParam().text), GetParam().moment);
}

// A single fraction digit counts tenths, so .5 is 500 ms. Without seconds, 21:05Z lies 9042 ms and
// three hours before March2.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordTimes,
    testing::Values(
        TimeCase{"Epoch", "1970-01-01T00:00:00.000+00:00", core::RecordMoment{0, 0}},
        TimeCase{"WestOfUtc", "2026-03-01T21:05:09.042-03:00", core::RecordMoment{March2, -180}},
        TimeCase{"EastOfUtcSameMoment", "2026-03-02T01:35:09.042+01:30",
                 core::RecordMoment{March2, 90}},
        TimeCase{"UtcAsZ", "2026-03-02T00:05:09.042Z", core::RecordMoment{March2, 0}},
        TimeCase{"NoFraction", "2026-03-01T21:05:09-03:00", core::RecordMoment{March2 - 42, -180}},
        TimeCase{"OneDigitOfFraction", "2026-03-01T21:05:09.5-03:00",
                 core::RecordMoment{March2 - 42 + 500, -180}},
        TimeCase{"NoSeconds", "2026-03-01T21:05Z",
                 core::RecordMoment{March2 - 9042 - 180 * 60'000, 0}},
        TimeCase{"BlankForT", "2026-03-01 21:05:09.042-03:00", core::RecordMoment{March2, -180}},
        TimeCase{"LeapDay", "2028-02-29T12:00:00.999+00:00", core::RecordMoment{1835438400999, 0}},
        TimeCase{"NoLeapDay", "2027-02-29T12:00:00.000+00:00", std::nullopt},
        TimeCase{"HourOutOfRange", "2026-03-01T24:00:00.000+00:00", std::nullopt},
        TimeCase{"FourDigitsOfFraction", "2026-03-01T21:05:09.0421-03:00", std::nullopt},
        TimeCase{"EmptyFraction", "2026-03-01T21:05:09.-03:00", std::nullopt},
        TimeCase{"NoOffset", "2026-03-01T21:05:09.042", std::nullopt},
        TimeCase{"NoDate", "21:05:09.042-03:00", std::nullopt},
        TimeCase{"Letters", "2026-0a-01T21:05:09.042-03:00", std::nullopt},
        TimeCase{"Trailing", "2026-03-01T21:05:09.042-03:00x", std::nullopt},
        TimeCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<TimeCase> &info) { return std::string(info.param.name); });

// What a user types for a plot's range: the same rule, the date and the offset optional.
TEST(WrittenTimes, DateAndOffsetMayBeLeftOut)
{
    constexpr std::int64_t Local = March2 - 180 * 60'000; // 21:05:09.042 on the wall clock
    const auto local = core::ParseWrittenTime("2026-03-01 21:05");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->localMilliseconds, Local - 9042);
    // A missing offset stays empty, which differs from the 0 that a written Z gives further down.
    EXPECT_FALSE(local->utcOffsetMinutes);
    EXPECT_TRUE(local->hasDate);
    const auto timeOfDay = core::ParseWrittenTime("21:05:09.5");
    ASSERT_TRUE(timeOfDay);
    // Without a date the value counts from midnight: 1265 minutes and 9.5 seconds make 75909500
    // ms.
    EXPECT_EQ(timeOfDay->localMilliseconds, (21 * 60 + 5) * 60'000 + 9500);
    EXPECT_FALSE(timeOfDay->hasDate);
    const auto utc = core::ParseWrittenTime("2026-03-01T21:05:09Z");
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->utcOffsetMinutes, 0);
    // In turn: a month past 12, an hour past 23, a trailing letter, no text, and a point with no
    // digits after it.
    for (const char *bad : {"2026-13-01T21:05", "24:00", "21:05x", "", "21:05:09."})
        EXPECT_FALSE(core::ParseWrittenTime(bad)) << bad;
}

} // namespace
