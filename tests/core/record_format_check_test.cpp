/*
 * Checks that the first line alone settles which format an existing record holds, by comparing
 * RecordFormatOfFirstLine with a table of headers, data lines and foreign text.
 */
#include "core/record_format_check.h"

#include <gtest/gtest.h>

namespace
{

using core::RecordFormat;

struct Case {
    const char *name;
    const char *firstLine;
    // Empty when the line belongs to neither format, as with a CSV header that has other column
    // names.
    std::optional<RecordFormat> format;
};

// What a record to append to holds, from its first line as read (line feed and all).
TEST(RecordFormatOfAFile, ComesFromItsFirstLine)
{
    const Case cases[] = {
        {"CsvHeader", "time,input,reading,volts\n", RecordFormat::Csv},
        {"CsvHeaderWindowsLineEnd", "time,input,reading,volts\r\n", RecordFormat::Csv},
        {"CsvLine", "2026-03-01T21:05:09.042-03:00,A2,1023,54.9462890625\n", RecordFormat::Csv},
        {"CsvLineWithoutInput", "2026-03-01T21:05:09.042-03:00,,512,27.5\n", RecordFormat::Csv},
        {"JsonLine",
         "{\"time\":\"2026-03-01T21:05:09.042-03:00\",\"input\":\"A2\",\"reading\":1023,"
         "\"volts\":54.9462890625}\n",
         RecordFormat::Jsonl},
        {"JsonLineWithoutInput",
         "{\"time\":\"2026-03-01T21:05:09.042-03:00\",\"input\":null,\"reading\":512,"
         "\"volts\":27.5}\n",
         RecordFormat::Jsonl},
        {"Notes", "shopping list\n", std::nullopt},
        {"OtherCsv", "name,age\n", std::nullopt},
        {"OtherJson", "{\"name\":\"x\"}\n", std::nullopt},
        {"BlankFirstLine", "\n", std::nullopt},
    };
    // All rows share one test, so a mismatch prints the row's name, and EXPECT lets the rows after
    // it still run.
    for (const Case &c : cases)
        EXPECT_EQ(core::RecordFormatOfFirstLine(c.firstLine), c.format) << c.name;
}

} // namespace
